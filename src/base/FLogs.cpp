// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Log file.
#include "base/FLogs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/FBuild.h"

TLineSink LineSink = nullptr;

namespace {

std::deque<THeldLine> Held;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void WriteAll(std::FILE* f, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
    throw TLogIOError(std::string("I/O error writing ") + LogFileName + " : " + std::strerror(errno));
}

const char* LevelWord(int level) {
  switch (level) {
    case 0: return "Debug";
    case 1: return "Warning";
    case 2: return "Error";
    default: return "";
  }
}

}  // namespace

std::string TimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
  return buf;
}

void OpenLog() {
  std::error_code ec;
  std::filesystem::create_directories(LogDirectory, ec);
  File f(std::fopen(LogFileName, "wb"));
  if (!f) throw TLogIOError(std::string("I/O error creating ") + LogFileName + " : " + std::strerror(errno));
  WriteAll(f.get(), TimeStamp() + " Initialisation\r\n");
}

void HoldLine(const std::string& text, int level) {
  if (Held.size() == HeldLineLimit) Held.pop_front();
  Held.push_back({text, level});
}

std::vector<THeldLine> TakeHeldLines() {
  std::vector<THeldLine> lines(Held.begin(), Held.end());
  Held.clear();
  return lines;
}

namespace {

// The sink first, before the file is opened: the scripts it reaches may log
// lines of their own, which must land whole, ahead of this one.
void Write(const std::string& message, int level, int lineLevel) {
  if (!LiteBuild && LineSink)
    LineSink(message, lineLevel);
  else
    HoldLine(message, lineLevel);
  // "r+b" rather than "ab": appending to a log that was never opened is an error.
  File f(std::fopen(LogFileName, "r+b"));
  if (!f) throw TLogIOError(std::string("I/O error opening ") + LogFileName + " : " + std::strerror(errno));
  if (std::fseek(f.get(), 0, SEEK_END) != 0) throw TLogIOError(std::string("I/O error seeking ") + LogFileName);
  WriteAll(f.get(), TimeStamp() + " " + LevelWord(level) + ": " + message + "\r\n");
  f.reset();
  if (level == 2) throw TLogError(message);
}

}  // namespace

void WriteLog(const std::string& message, int level) {
  Write(message, level, level == 1 ? WarningLine : level == 2 ? ErrorLine : DebugLine);
}

void ReportError(const std::string& message) { Write(message, 0, ErrorLine); }
