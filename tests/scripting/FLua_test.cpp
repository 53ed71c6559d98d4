// The Lua host: the scripting-ready flag and the line sink it installs in
// the log, the state and its libraries, chunks and script files with their
// error reports, globals, and the forwarding of lines to "AddLine" with its
// guards against recursion, nesting and errors of every shape.
#include "scripting/FLua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FBuild.h"
#include "base/FConsole.h"
#include "base/FLogs.h"
#include "scripting/ScriptFixture.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Received;
void Record(const std::string& text, int) { Received.push_back(text); }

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

// ---- The state ---------------------------------------------------------------

TEST_F(ScriptTest, LibrariesAndProgramFunctionsAreOpen) {
  RunChunk(
      "kinds = type(table.insert) .. type(io.write) .. type(string.format) .. type(math.floor) .. "
      "type(package.loadlib) .. type(pairs) .. type(GetHP) .. type(os)");
  EXPECT_EQ(Global("kinds"), "string functionfunctionfunctionfunctionfunctionfunctionfunctionnil");
  NewLogMessages();
  RunChunk("print('from the program')");  // the program's print writes the log
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"from the program"});
}

TEST_F(ScriptTest, GlobalsAreGoneAfterARestart) {
  RunChunk("old = 1 function AddLine(t) end");
  EXPECT_EQ(Global("old"), "number 1");
  RestartScripting();
  EXPECT_EQ(Global("old"), "nil");
  EXPECT_EQ(Global("AddLine"), "nil");
  EXPECT_EQ(Global("GetHP"), "function");
}

// Called from under a script function, a restart or close would free the
// running chunk's frames: both refuse.
TEST_F(ScriptTest, TheStateIsNotReplacedWhileAScriptRuns) {
  const std::vector<void (*)(const std::string&)> calls = {
      [](const std::string&) { RestartScripting(); },
      [](const std::string&) { CloseScripting(); },
  };
  for (auto call : calls) {
    ScriptWorld.SendChat = call;
    NewLogMessages();
    RunChunk("kept = 1 SendChatMessage('x') after = kept");
    EXPECT_EQ(Global("after"), "number 1");
    EXPECT_EQ(NewLogMessages(), std::vector<std::string>{ReplaceWhileRunningText});
  }
  // Between chunks they work.
  RestartScripting();
  EXPECT_EQ(Global("kept"), "nil");
}

TEST_F(ScriptTest, WithoutAStateNothingRunsAndNothingFails) {
  CloseScripting();
  CloseScripting();
  EXPECT_EQ(ScriptState(), nullptr);
  NewLogMessages();
  RunChunk("x = 1");
  RunScriptFile("missing.lua");
  SetGlobalNumber("event", 1);
  SetScriptingReady();
  ForwardLine("a line", ConsoleLine);
  WriteLog("a log line", 0);
  ConsoleAddLine("a console line");
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"a log line"});
}

// ---- Chunks ----------------------------------------------------------------

TEST_F(ScriptTest, ASyntaxErrorLogsTheCompilersMessageAndRunsNothing) {
  NewLogMessages();
  RunChunk("ran = true\nx = = 1");
  EXPECT_EQ(Global("ran"), "nil");
  const std::vector<std::string> log = NewLogMessages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("[string \"line\"]:2:", 0), 0u) << log[0];
  RunChunk("x = = 1");
  EXPECT_EQ(NewLogMessages().at(0).rfind("[string \"line\"]:1:", 0), 0u);
}

TEST_F(ScriptTest, ARunTimeErrorEndsTheChunkAndTheNextOneRuns) {
  NewLogMessages();
  RunChunk("a = 1 error('boom') a = 2");
  EXPECT_EQ(Global("a"), "number 1");
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"[string \"line\"]:1: boom"});
  RunChunk("b = 3");
  EXPECT_EQ(Global("b"), "number 3");
  EXPECT_TRUE(NewLogMessages().empty());
}

// Errors that are no strings are reported by their type; numbers as text.
TEST_F(ScriptTest, ErrorValuesOfEveryTypeAreReadable) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"error({})", "(error object is a table value)"},
      {"error()", "(error object is a nil value)"},
      {"error(true)", "(error object is a boolean value)"},
      {"error(42)", "[string \"line\"]:1: 42"},
      {"error('plain', 0)", "plain"},
      {"local t = nil; t.x = 1", "[string \"line\"]:1: attempt to index local 't' (a nil value)"},
  };
  for (const auto& [chunk, message] : cases) {
    NewLogMessages();
    RunChunk(chunk);
    EXPECT_EQ(NewLogMessages(), std::vector<std::string>{message}) << chunk;
  }
}

TEST_F(ScriptTest, TheChunkEndsAtItsFirstZeroByte) {
  RunChunk(std::string("a = 1\0a = 2", 11));
  EXPECT_EQ(Global("a"), "number 1");
}

TEST_F(ScriptTest, SetGlobalNumberSetsTheGlobalEvenWhenTheGlobalsTableObjects) {
  SetGlobalNumber("event", 1);
  SetGlobalNumber("arg1", 65);
  EXPECT_EQ(Global("event"), "number 1");
  EXPECT_EQ(Global("arg1"), "number 65");
  // A metamethod on the globals table runs in protected mode.
  RunChunk("setmetatable(_G, {__newindex = function() error('read only', 0) end})");
  NewLogMessages();
  SetGlobalNumber("fresh", 2);
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"read only"});
  EXPECT_EQ(Global("fresh"), "nil");
}

// ---- Script files ------------------------------------------------------------

TEST_F(ScriptTest, ScriptFilesReportEachFailureWithErrorInFront) {
  WriteFileBytes("Interface/ok.lua", "fromfile = 7\n");
  WriteFileBytes("Interface/bad.lua", "x = = 1\n");
  WriteFileBytes("Interface/fails.lua", "partly = 1\nerror('boom')\npartly = 2\n");
  WriteFileBytes("Interface/hash.lua", "#!/usr/bin/lua\nhashed = 1\nerror('three')\n");
  std::filesystem::create_directories("Interface/dir.lua");
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Interface/ok.lua", {"Loading Interface/ok.lua"}},
      {"Interface\\ok.lua", {"Loading Interface\\ok.lua"}},  // folders written with backslashes
      {"Interface/none.lua", {"Loading Interface/none.lua", "Error: File `Interface/none.lua` does not exist"}},
      {"Interface/bad.lua", {"Loading Interface/bad.lua", "Error: Interface/bad.lua:1: unexpected symbol near '='"}},
      {"Interface/fails.lua", {"Loading Interface/fails.lua", "Error: Interface/fails.lua:2: boom"}},
      {"Interface/dir.lua", {"Loading Interface/dir.lua", "Error: cannot read Interface/dir.lua: Is a directory"}},
      {"Interface/hash.lua", {"Loading Interface/hash.lua", "Error: Interface/hash.lua:3: three"}},
  };
  for (const auto& [path, lines] : cases) {
    NewLogMessages();
    RunScriptFile(path);
    EXPECT_EQ(NewLogMessages(), lines) << path;
  }
  EXPECT_EQ(Global("fromfile"), "number 7");
  EXPECT_EQ(Global("partly"), "number 1");
  EXPECT_EQ(Global("hashed"), "number 1");
}

// ---- Forwarding --------------------------------------------------------------

TEST_F(ScriptTest, LinesAreForwardedOnlyOnceTheFlagIsSet) {
  RecordLines();
  WriteLog("before", 0);
  ConsoleAddLine("console before");
  ForwardLine("handed on before", ConsoleLine);
  SetScriptingReady();
  WriteLog("after", 0);
  ConsoleAddLine("console after");
  ForwardLine("handed on after", ConsoleLine);
  EXPECT_EQ(RecordedLines(), (std::vector<std::string>{"after", "console after", "handed on after"}));
}

// "AddLine" gets each line's level second (base/FLogs.h TLineLevel), so the
// console tells errors from chatter by it; zabu-lite gets console lines only.
TEST_F(ScriptTest, AddLineGetsTheLevelSecond) {
  RunChunk("got = '' function AddLine(t, level) got = got .. level .. ':' .. t .. '|' end");
  SetScriptingReady();
  WriteLog("chatter", 0);
  WriteLog("careful", 1);
  RunChunk("error('failed', 0)");
  RunScriptFile("none.lua");
  ConsoleAddLine("on the console");
  ConsoleAddLine("20 bytes sent to 127.0.0.1", TrafficLine);
  const std::string log =
      LiteBuild ? "" : "0:chatter|1:careful|2:failed|0:Loading none.lua|2:Error: File `none.lua` does not exist|";
  EXPECT_EQ(Global("got"), "string " + log + "3:on the console|4:20 bytes sent to 127.0.0.1|");
}

TEST_F(ScriptTest, AnAddLineThatIsNoFunctionGetsNothing) {
  SetScriptingReady();
  RunChunk("AddLine = 5");
  NewLogMessages();
  ConsoleAddLine("a line");
  EXPECT_TRUE(NewLogMessages().empty());
  EXPECT_EQ(Global("AddLine"), "number 5");
}

TEST_F(ScriptTest, PrintInsideAChunkIsForwardedWhileTheChunkRuns) {
  RecordLines();
  SetScriptingReady();
  RunChunk("print('hello') seen = lines[1]");
  EXPECT_EQ(Global("seen"), "string hello");
}

// Chat from other players reaches the console: it is an argument, never code.
TEST_F(ScriptTest, ConsoleLinesAreNeverRunAsScript) {
  SetScriptingReady();
  ConsoleAddLine("ranA = true");
  RecordLines();
  ConsoleAddLine("ranB = true");
  ConsoleAddLine("Player #2 says : ]] ranC = true --");
  WriteLog("ranD = true", 0);
  EXPECT_EQ(Global("ranA"), "nil");
  EXPECT_EQ(Global("ranB"), "nil");
  EXPECT_EQ(Global("ranC"), "nil");
  EXPECT_EQ(Global("ranD"), "nil");
  EXPECT_EQ(RecordedLines(),
            (std::vector<std::string>{"ranB = true", "Player #2 says : ]] ranC = true --", "ranD = true"}));
}

// "AddLine" that logs, directly or through a failing call, is not handed its
// own lines: one call per line forwarded.
TEST_F(ScriptTest, LinesLoggedByAddLineAreNotForwardedAgain) {
  const std::vector<const char*> addLines = {
      "function AddLine(t) calls = calls + 1 print('echo ' .. t) end",
      "function AddLine(t) calls = calls + 1 RunScript('error(\"inner\")') end",
      "function AddLine(t) calls = calls + 1 GetHP(99) end",
      "function AddLine(t) calls = calls + 1 include('none.lua') end",
  };
  for (const char* addLine : addLines) {
    RestartScripting();
    RunChunk(addLine);
    RunChunk("calls = 0");
    SetScriptingReady();
    NewLogMessages();
    ConsoleAddLine("one");
    WriteLog("two", 0);
    EXPECT_EQ(Global("calls"), "number 2") << addLine;
    EXPECT_FALSE(NewLogMessages().empty());
    ResetScripting();
  }
}

// Outside a chunk a failing "AddLine" is reported once per line, the report
// is not forwarded, and the game goes on.
TEST_F(ScriptTest, AnAddLineFailureOutsideAChunkIsLoggedOnce) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"function AddLine(t) calls = calls + 1 error('bad ' .. t) end",
       "Error: AddLine failed: [string \"line\"]:1: bad one"},
      {"function AddLine(t) calls = calls + 1 error({}) end", "Error: AddLine failed: (error object is a table value)"},
      {"function AddLine(t) calls = calls + 1 error() end", "Error: AddLine failed: (error object is a nil value)"},
      {"function AddLine(t) calls = calls + 1 AddLine(t) end",
       "Error: AddLine failed: [string \"line\"]:1: stack overflow"},
  };
  for (const auto& [addLine, report] : cases) {
    RestartScripting();
    RunChunk(addLine);
    RunChunk("calls = 0");
    SetScriptingReady();
    NewLogMessages();
    ConsoleAddLine("one");
    const std::vector<std::string> log = NewLogMessages();
    ASSERT_EQ(log.size(), 1u) << addLine;
    EXPECT_EQ(log[0].substr(0, std::string(report).size()), report) << addLine;
    ConsoleAddLine("two");  // still called for the next line
    EXPECT_EQ(NewLogMessages().size(), 1u) << addLine;
    const bool recursive = std::string(addLine).find("AddLine(t) end") != std::string::npos;
    if (!recursive) {
      EXPECT_EQ(Global("calls"), "number 2") << addLine;
    }
    ResetScripting();
  }
}

// Inside a chunk the failure ends the chunk like any run-time error.
TEST_F(ScriptTest, AnAddLineFailureInsideAChunkEndsTheChunk) {
  RunChunk("calls = 0 function AddLine(t) calls = calls + 1 error('bad', 0) end");
  SetScriptingReady();
  NewLogMessages();
  RunChunk("print('a') after = true");
  EXPECT_EQ(Global("after"), "nil");
  // The chunk's error is logged; forwarding that line fails outside any chunk
  // and is reported. The log forwards before it writes, so the report lands
  // whole, ahead of the line whose forwarding failed.
  const std::vector<std::string> log = NewLogMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "Error: AddLine failed: bad", "bad"}));
  EXPECT_EQ(Global("calls"), "number 2");
  // A script can catch it like any error.
  RunChunk("ok, e = pcall(print, 'b')");
  EXPECT_EQ(Global("ok"), "boolean false");
  EXPECT_EQ(Global("e"), "string bad");
  // Nothing is left pending: the next chunk runs whole.
  RunChunk("AddLine = nil print('c') after = true");
  EXPECT_EQ(Global("after"), "boolean true");
}

// ---- Nesting -----------------------------------------------------------------

// A chain of scripts that reaches itself stops at a fixed depth instead of
// overflowing the stack, and the outermost chunk's end clears the guard.
TEST_F(ScriptTest, SelfReachingScriptChainsStopAtAFixedDepth) {
  WriteFileBytes("self.lua", "depth = depth + 1 include('self.lua')\n");
  WriteFileBytes("twice.lua", "depth = depth + 1 include('twice.lua') include('twice.lua')\n");
  const std::vector<const char*> chains = {
      "s = 'depth = depth + 1 RunScript(s)' RunScript(s)",
      "s = 'depth = depth + 1 RunScript(s) RunScript(s)' RunScript(s)",  // would branch 2^n
      "s = 'depth = depth + 1 pcall(RunScript, s) pcall(RunScript, s)' RunScript(s)",
      "include('self.lua')",
      "include('twice.lua')",
      "s = 'depth = depth + 1 RunScript(\"include(\\'self.lua\\')\")' RunScript(s)",
  };
  SetScriptingReady();
  RecordLines();
  for (const char* chain : chains) {
    RunChunk("depth = 0 lines = {}");
    NewLogMessages();
    RunChunk(chain);
    const std::vector<std::string> log = NewLogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), NestingErrorText), 1) << chain;
    EXPECT_LE(log.size(), 3u * ScriptNestingLimit) << chain;
    lua_getglobal(ScriptState(), "depth");
    const double depth = lua_tonumber(ScriptState(), -1);
    lua_pop(ScriptState(), 1);
    EXPECT_GE(depth, 1) << chain;
    EXPECT_LE(depth, ScriptNestingLimit) << chain;
    RunChunk("RunScript('after = 1')");
    EXPECT_EQ(Global("after"), "number 1") << chain;
    RunChunk("after = nil");
  }
}

TEST_F(ScriptTest, NestingBelowTheLimitRunsEveryLevel) {
  RunChunk("depth = 0 s = 'depth = depth + 1 if depth < 20 then RunScript(s) end' RunScript(s)");
  EXPECT_EQ(Global("depth"), "number 20");
}

// ---- C++ errors --------------------------------------------------------------

// An exception in the game under a script function becomes a Lua error of the
// calling chunk; nothing is thrown into the caller.
TEST_F(ScriptTest, ExceptionsUnderScriptFunctionsBecomeLuaErrors) {
  TFakeGame::ThrowOnSend = true;
  NewLogMessages();
  EXPECT_NO_THROW(RunChunk("SendChatMessage('x') after = true"));
  EXPECT_EQ(Global("after"), "nil");
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"send failed"});
  RunChunk("ok, e = pcall(SendChatMessage, 'x')");
  EXPECT_EQ(Global("ok"), "boolean false");
  EXPECT_EQ(Global("e"), "string send failed");
  // From a forwarded line too.
  RunChunk("function AddLine(t) SendChatMessage(t) end");
  SetScriptingReady();
  NewLogMessages();
  EXPECT_NO_THROW(ConsoleAddLine("one"));
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"Error: AddLine failed: send failed"});
}

// An error-level log entry raises once written: under a script function that
// too ends the chunk only.
TEST_F(ScriptTest, AnErrorLevelLogEntryUnderAScriptFunctionEndsOnlyTheChunk) {
  ScriptWorld.SendChat = [](const std::string& text) { WriteLog("refused: " + text, 2); };
  NewLogMessages();
  EXPECT_NO_THROW(RunChunk("SendChatMessage('x') after = true"));
  EXPECT_EQ(Global("after"), "nil");
  EXPECT_EQ(NewLogMessages(), (std::vector<std::string>{"refused: x", "refused: x"}));
  RunChunk("after = true");
  EXPECT_EQ(Global("after"), "boolean true");
}

// Handlers are kept compiled by their text; a kept chunk behaves as a fresh
// compile would: it starts from the globals whatever it did to its own
// environment, a compile error is reported on every run, and texts beyond
// what is kept still run.
TEST_F(ScriptTest, KeptChunksBehaveAsFreshlyCompiledOnes) {
  const std::string escapes = "n = (n or 0) + 1 setfenv(1, {})";
  RunChunk(escapes);
  RunChunk(escapes);
  EXPECT_EQ(Global("n"), "number 2");

  NewLogMessages();
  RunChunk("x = = 1");
  RunChunk("x = = 1");
  const auto logged = NewLogMessages();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], logged[1]);
  EXPECT_EQ(logged[0].rfind("[string \"line\"]:1:", 0), 0u);

  for (int i = 0; i < 600; ++i) RunChunk("k = " + std::to_string(i));
  RunChunk(escapes);
  EXPECT_EQ(Global("k"), "number 599");
  EXPECT_EQ(Global("n"), "number 3");
  const std::string longText = "long = 1 --" + std::string(5000, 'x');
  RunChunk(longText);
  EXPECT_EQ(Global("long"), "number 1");
}

}  // namespace
