// The scripting-ready flag and the line sink the host installs in the log.
#include "scripting/FLua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FLogs.h"
#include "interface/FInterfaceDraw.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Received;
void Record(const std::string& text) { Received.push_back(text); }

struct LineSinkTest : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    OpenLog();
    Received.clear();
  }
  void TearDown() override {
    ResetScripting();
    LineSink = nullptr;
  }
};

TEST_F(LineSinkTest, ReadyInstallsTheForwarderAndResetTakesItOut) {
  ResetScripting();
  EXPECT_FALSE(ScriptingReady);
  EXPECT_EQ(LineSink, nullptr);
  SetScriptingReady();
  EXPECT_TRUE(ScriptingReady);
  EXPECT_EQ(LineSink, &ForwardLine);
  WriteLog("after the interface", 0);  // reaches the forwarder: nothing to call yet, no error
  ConsoleAddLine("a console line");
  ResetScripting();
  EXPECT_FALSE(ScriptingReady);
  EXPECT_EQ(LineSink, nullptr);
}

TEST_F(LineSinkTest, ResetLeavesAnotherSinkAlone) {
  LineSink = Record;
  ResetScripting();
  EXPECT_EQ(LineSink, &Record);
}

// The log hands the bare message (zabu), the console every stored line.
TEST_F(LineSinkTest, LogAndConsoleLinesReachTheSink) {
  WriteLog("before any sink", 0);
  LineSink = Record;
  WriteLog("Interface Loaded", 0);
  ConsoleAddLine("Player #0 says : hi");
  EXPECT_EQ(Received, (std::vector<std::string>{"Interface Loaded", "Player #0 says : hi"}));
}

}  // namespace
