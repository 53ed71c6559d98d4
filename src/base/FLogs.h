// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The log file "Logs/log.txt": created anew at start, one entry appended and
// flushed per call (open, write, close), so it is complete even after a crash.
#pragma once
#include <stdexcept>
#include <string>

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

// Where bare lines go besides the file and the console store: the script
// host installs its line forwarder here once the interface scripts are
// ready. Null: nowhere. The log hands it every message (zabu only), the
// console every line it stores.
using TLineSink = void (*)(const std::string& text);
extern TLineSink LineSink;

// Current local time as "hh:mm:ss:zzz".
std::string TimeStamp();

// Creates "Logs" if needed, truncates the file and writes the header line.
void OpenLog();

// level 0 Debug, 1 Warning, 2 Error (written, then raised as TLogError);
// any other value writes an empty level word.
void WriteLog(const std::string& message, int level);
