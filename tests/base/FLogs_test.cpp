#include "base/FLogs.h"

#include <gtest/gtest.h>

#include "base/FBuild.h"

#include <filesystem>
#include <regex>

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
  WriteLog("", 0);                  // an empty message still gives a full line ending in ": "
  WriteLog("first\nsecond", 0);     // line breaks inside the message are written unchanged
  WriteLog("odd level", 7);         // unknown levels write an empty word
  WriteLog("caf\xe9", 0);           // 8-bit characters unchanged
  const std::string expected = Stamp + " Initialisation\r\n" +
                               Stamp + " Debug: Interface Loaded\r\n" +
                               Stamp + " Warning: careful\r\n" +
                               Stamp + " Debug: \r\n" +
                               Stamp + " Debug: first\nsecond\r\n" +
                               Stamp + " : odd level\r\n" +
                               Stamp + " Debug: caf\xe9\r\n";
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
  LineSink = [](const std::string& text) {
    if (inside) return;
    inside = true;
    WriteLog("seen: " + text, 0);
    inside = false;
  };
  WriteLog("Interface Loaded", 0);
  LineSink = nullptr;
  const std::string tail = LiteBuild ? Stamp + " Debug: Interface Loaded\r\n"
                                     : Stamp + " Debug: seen: Interface Loaded\r\n" + Stamp + " Debug: Interface Loaded\r\n";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(Stamp + " Initialisation\r\n" + tail))) << Log();
}

}  // namespace
