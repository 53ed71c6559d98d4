// zabu-lite forwards console lines to the scripts, never log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FLogs.h"
#include "interface/FInterfaceDraw.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Received;
void Record(const std::string& text) { Received.push_back(text); }

TEST(LiteLineSink, OnlyConsoleLinesReachTheSink) {
  TempWorkDir dir;
  OpenLog();
  LineSink = Record;
  WriteLog("a log line", 0);
  ConsoleAddLine("a console line");
  LineSink = nullptr;
  EXPECT_EQ(Received, std::vector<std::string>{"a console line"});
}

}  // namespace
