#include <gtest/gtest.h>

#include "base/FConsole.h"

namespace {

// zabu-lite frames the help with two blank lines: 26 lines.
TEST(WelcomeText, LiteAddsTwoBlankLines) {
  ConsoleLines.fill("-");
  WriteWelcomeText();
  EXPECT_EQ(ConsoleLines[25], "Welcome to Project Tavrin - Zabu");
  EXPECT_EQ(ConsoleLines[24], "");
  EXPECT_EQ(ConsoleLines[23], "Here are some controls to start with:");
  EXPECT_EQ(ConsoleLines[1], "");
  EXPECT_EQ(ConsoleLines[0], "Enjoy !");
  EXPECT_EQ(ConsoleLines[26], "-");
}

}  // namespace
