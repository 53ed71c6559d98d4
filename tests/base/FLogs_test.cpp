#include "base/FLogs.h"

#include <gtest/gtest.h>

#include "base/FBuild.h"

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace {

const std::string Stamp = R"(\d\d:\d\d:\d\d:\d\d\d)";

std::string Log() { return ReadFileBytes(LogFileName); }

TEST(TimeStamp, HasThePatternHhMmSsZzz) {
  EXPECT_TRUE(std::regex_match(TimeStamp(), std::regex(Stamp))) << TimeStamp();
}

TEST(Log, OpenCreatesTheDirectoryAndWritesTheHeader) {
  TempWorkDir dir;
  OpenLog();
  EXPECT_TRUE(std::filesystem::is_directory("Logs"));
  EXPECT_TRUE(std::regex_match(Log(), std::regex(Stamp + " Initialisation\r\n"))) << Log();
}

TEST(Log, EntriesAreAppendedWithTheirLevelWordAndCrLf) {
  TempWorkDir dir;
  OpenLog();
  WriteLog("Interface Loaded", 0);
  WriteLog("careful", 1);
  WriteLog("", 0);               // an empty message still gives a full line ending in ": "
  WriteLog("first\nsecond", 0);  // line breaks inside the message are written unchanged
  WriteLog("odd level", 7);      // unknown levels write an empty word
  WriteLog("caf\xe9", 0);        // 8-bit characters unchanged
  const std::string expected = Stamp + " Initialisation\r\n" + Stamp + " Debug: Interface Loaded\r\n" + Stamp +
                               " Warning: careful\r\n" + Stamp + " Debug: \r\n" + Stamp + " Debug: first\nsecond\r\n" +
                               Stamp + " : odd level\r\n" + Stamp + " Debug: caf\xe9\r\n";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(expected))) << Log();
}

TEST(Log, LevelTwoIsWrittenThenRaised) {
  TempWorkDir dir;
  OpenLog();
  try {
    WriteLog("File does not exist : Models/x.mdx", 2);
    FAIL() << "level 2 must raise";
  } catch (const TLogError& e) {
    EXPECT_STREQ(e.what(), "File does not exist : Models/x.mdx");
  }
  EXPECT_TRUE(std::regex_search(Log(), std::regex(Stamp + " Error: File does not exist : Models/x.mdx\r\n$")));
}

TEST(Log, ASecondRunStartsAFreshFile) {
  TempWorkDir dir;
  OpenLog();
  WriteLog("from the first run", 0);
  OpenLog();
  EXPECT_TRUE(std::regex_match(Log(), std::regex(Stamp + " Initialisation\r\n"))) << Log();
}

TEST(Log, WritingWithoutAnOpenedLogIsAnIOErrorAndCreatesNothing) {
  TempWorkDir dir;
  EXPECT_THROW(WriteLog("too early", 0), TLogIOError);
  EXPECT_FALSE(std::filesystem::exists(LogFileName));
}

TEST(Log, OpeningWhereTheDirectoryCannotBeMadeIsAnIOError) {
  TempWorkDir dir;
  WriteFileBytes("Logs", "a file where the directory should be");
  EXPECT_THROW(OpenLog(), TLogIOError);
}

// A sink that logs a line of its own (a script printing from "AddLine"): both
// lines land whole, the sink's first, since the log forwards before it writes.
TEST(Log, ALineLoggedByTheSinkLandsWholeBeforeTheOne) {
  TempWorkDir dir;
  OpenLog();
  static bool inside = false;
  LineSink = [](const std::string& text, int) {
    if (inside) return;
    inside = true;
    WriteLog("seen: " + text, 0);
    inside = false;
  };
  WriteLog("Interface Loaded", 0);
  LineSink = nullptr;
  const std::string tail = LiteBuild
                               ? Stamp + " Debug: Interface Loaded\r\n"
                               : Stamp + " Debug: seen: Interface Loaded\r\n" + Stamp + " Debug: Interface Loaded\r\n";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(Stamp + " Initialisation\r\n" + tail))) << Log();
}

}  // namespace

namespace {

std::vector<std::pair<std::string, int>> Handed;

// Each line reaches the sink with how it is to be taken; an error report is
// written as a Debug entry, as the log's conventions want, but handed on as
// an error. zabu-lite hands log lines to no sink: they are held.
TEST(Log, LinesReachTheSinkWithTheirLevel) {
  TempWorkDir dir;
  OpenLog();
  TakeHeldLines();
  Handed.clear();
  LineSink = [](const std::string& text, int level) { Handed.push_back({text, level}); };
  WriteLog("chatter", 0);
  WriteLog("careful", 1);
  ReportError("Error: File `x.xml` does not exist");
  EXPECT_THROW(WriteLog("fatal", 2), TLogError);
  LineSink = nullptr;
  const std::vector<std::pair<std::string, int>> expected = {{"chatter", DebugLine},
                                                             {"careful", WarningLine},
                                                             {"Error: File `x.xml` does not exist", ErrorLine},
                                                             {"fatal", ErrorLine}};
  const std::vector<THeldLine> held = TakeHeldLines();
  if (LiteBuild) {
    EXPECT_TRUE(Handed.empty());
    ASSERT_EQ(held.size(), expected.size());
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(std::make_pair(held[i].Text, held[i].Level), expected[i]);
  } else {
    EXPECT_EQ(Handed, expected);
    EXPECT_TRUE(held.empty());
  }
  EXPECT_TRUE(std::regex_match(
      Log(),
      std::regex(Stamp + " Initialisation\r\n" + Stamp + " Debug: chatter\r\n" + Stamp + " Warning: careful\r\n" +
                 Stamp + " Debug: Error: File `x.xml` does not exist\r\n" + Stamp + " Error: fatal\r\n")))
      << Log();
}

// Without a sink lines are held, the latest HeldLineLimit, until taken.
TEST(Log, WithoutASinkTheLatestLinesAreHeldUntilTaken) {
  TempWorkDir dir;
  OpenLog();
  LineSink = nullptr;
  TakeHeldLines();
  for (size_t i = 0; i < HeldLineLimit + 5; ++i) WriteLog("line " + std::to_string(i), 0);
  const std::vector<THeldLine> held = TakeHeldLines();
  ASSERT_EQ(held.size(), HeldLineLimit);
  EXPECT_EQ(held.front().Text, "line 5");
  EXPECT_EQ(held.back().Text, "line " + std::to_string(HeldLineLimit + 4));
  EXPECT_TRUE(TakeHeldLines().empty());
}

}  // namespace
