/*
 * Fills the console's line store past its capacity and checks which lines remain and in what
 * order.
 */
#include <gtest/gtest.h>

#include "interface/FInterfaceDraw.h"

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
