// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The log file "Logs/log.txt": created anew at start, one entry appended and
// flushed per call (open, write, close), so it is complete even after a crash.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr const char* LogDirectory = "Logs";
inline constexpr const char* LogFileName = "Logs/log.txt";

// Raised when the log cannot be created or appended to.
struct TLogIOError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raised after a level-2 entry is written; carries the message text.
struct TLogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a line handed on is to be taken: the second argument of the interface
// script's "AddLine", so the console can tell errors from chatter.
enum TLineLevel : int {
  DebugLine = 0,    // log chatter: routes, strikes, files read, the listing
  WarningLine = 1,  // a log entry at level Warning
  ErrorLine = 2,    // something went wrong: a level-2 entry or a ReportError
  ConsoleLine = 3,  // a player-facing console line
  TrafficLine = 4,  // a console line about the network's own traffic (datagrams sent)
};

// Where bare lines go besides the file and the console store: the script
// host installs its line forwarder here once the interface scripts are
// ready. Null: nowhere. The log hands it every message (zabu only), the
// console every line it stores, each with its level.
using TLineSink = void (*)(const std::string& text, int level);
extern TLineSink LineSink;

// ---- Held lines ---------------------------------------------------------------
// A line that reaches no sink (none installed yet, or a log line in
// zabu-lite, whose scripts never get log lines) is held instead, the latest
// HeldLineLimit of them, until the interface takes them (the script function
// "TakeHeldLines"): how the first load's errors reach the console.
inline constexpr std::size_t HeldLineLimit = 64;
struct THeldLine {
  std::string Text;
  int Level = DebugLine;
};
void HoldLine(const std::string& text, int level);
// The held lines, oldest first; none are held after.
std::vector<THeldLine> TakeHeldLines();

// Current local time as "hh:mm:ss:zzz".
std::string TimeStamp();

// Creates "Logs" if needed, truncates the file and writes the header line.
void OpenLog();

// level 0 Debug, 1 Warning, 2 Error (written, then raised as TLogError);
// any other value writes an empty level word.
void WriteLog(const std::string& message, int level);

// A failure the program goes on from (bad data, a failing script): written
// at level Debug, as the log's conventions want, and handed on as ErrorLine.
void ReportError(const std::string& message);
