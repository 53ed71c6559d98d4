#include <gtest/gtest.h>

#include "base/FConsole.h"

namespace {

TEST(ConsoleStore, KeepsTheNewest36NewestFirst) {
  ConsoleLines.fill("");
  for (int i = 1; i <= 40; ++i) ConsoleAddLine("line " + std::to_string(i));
  EXPECT_EQ(ConsoleLines[0], "line 40");
  EXPECT_EQ(ConsoleLines[1], "line 39");
  EXPECT_EQ(ConsoleLines[35], "line 5");
  ConsoleAddLine("");
  EXPECT_EQ(ConsoleLines[0], "");
  EXPECT_EQ(ConsoleLines[35], "line 6");
}

}  // namespace

namespace {

// The 24 help lines, the first and the last checked word for word; the
// console keeps the newest first.
TEST(WelcomeText, TwentyFourLinesInOrder) {
  ConsoleLines.fill("-");
  WriteWelcomeText();
  EXPECT_EQ(ConsoleLines[23], "Welcome to Project Tavrin - Zabu");
  EXPECT_EQ(ConsoleLines[22], "Here are some controls to start with:");
  EXPECT_EQ(ConsoleLines[19], "  - F2 to create a zerg under the cursor");
  EXPECT_EQ(ConsoleLines[1], "  - /connect <ip_server> <ip_self> to connect to a server");
  EXPECT_EQ(ConsoleLines[0], "Enjoy !");
  EXPECT_EQ(ConsoleLines[24], "-");
}

}  // namespace
