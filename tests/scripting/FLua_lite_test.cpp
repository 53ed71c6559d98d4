// zabu-lite forwards console lines to the scripts, never log lines: print
// and the host's error reports stay out of "AddLine", and "SendChatMessage"
// writes its text on the own console instead of sending it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FBuild.h"
#include "base/FConsole.h"
#include "base/FLogs.h"
#include "scripting/FLua.h"
#include "scripting/FScriptWorld.h"
#include "scripting/ScriptFixture.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Received;
void Record(const std::string& text, int) { Received.push_back(text); }

TEST(LiteLineSink, OnlyConsoleLinesReachTheSink) {
  TempWorkDir dir;
  OpenLog();
  LineSink = Record;
  WriteLog("a log line", 0);
  ConsoleAddLine("a console line");
  LineSink = nullptr;
  EXPECT_EQ(Received, std::vector<std::string>{"a console line"});
}

TEST_F(ScriptTest, LiteForwardsConsoleLinesButNoLogLines) {
  ASSERT_TRUE(LiteBuild);
  RecordLines();
  SetScriptingReady();
  NewLogMessages();
  RunChunk("print('printed') error('failed', 0)");
  RunScriptFile("none.lua");
  WriteLog("logged", 0);
  ConsoleAddLine("on the console");
  EXPECT_EQ(RecordedLines(), std::vector<std::string>{"on the console"});
  EXPECT_EQ(NewLogMessages(), (std::vector<std::string>{"printed", "failed", "Loading none.lua",
                                                        "Error: File `none.lua` does not exist", "logged"}));
}

TEST_F(ScriptTest, LiteChatStaysOnTheOwnConsole) {
  ScriptWorld = GameScriptWorld;
  RecordLines();
  SetScriptingReady();
  ConsoleLines.fill("");
  RunChunk("SendChatMessage('hello all')");
  EXPECT_EQ(ConsoleLines[0], "hello all");
  EXPECT_EQ(ConsoleLines[1], "");
  EXPECT_EQ(RecordedLines(), std::vector<std::string>{"hello all"});
}

}  // namespace
