// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The chat console's line store.
#include "base/FConsole.h"

#include <algorithm>

#include "base/FBuild.h"
#include "base/FLogs.h"

// Keeps the latest console lines in two parallel arrays, newest at index 0, and passes each new
// line on to the interface. An added line shifts both arrays by one slot, so a text and its level
// share an index. StoredCount tells added lines from empty slots, which lets a restarted interface
// replay the store oldest first.
std::array<std::string, ConsoleLineCount> ConsoleLines;
std::array<int, ConsoleLineCount> ConsoleLineLevels;

namespace {
// Lines stored so far, up to the store's size.
size_t StoredCount = 0;
}  // namespace

void ConsoleAddLine(const std::string& text, int level) {
  // Moving from the back keeps the overlapping ranges from overwriting lines not yet shifted; the
  // last slot's line is lost.
  std::move_backward(ConsoleLines.begin(), ConsoleLines.end() - 1, ConsoleLines.end());
  std::move_backward(ConsoleLineLevels.begin(), ConsoleLineLevels.end() - 1, ConsoleLineLevels.end());
  ConsoleLines[0] = text;
  ConsoleLineLevels[0] = level;
  StoredCount = std::min(StoredCount + 1, ConsoleLines.size());
  // The store is complete before the sink runs, so a script that reads it back already finds this
  // line.
  if (LineSink)
    LineSink(text, level);
  else
    HoldLine(text, level);
}

std::vector<THeldLine> StoredConsoleLines() {
  std::vector<THeldLine> lines;
  // Counts down from the oldest: with 3 stored it visits 2, 1, 0, and with none the body never
  // runs.
  for (size_t i = StoredCount; i-- > 0;) lines.push_back({ConsoleLines[i], ConsoleLineLevels[i]});
  return lines;
}

// Lines held in the log and the installed sink stay as they are.
void ResetConsole() {
  ConsoleLines.fill("");
  ConsoleLineLevels.fill(0);
  StoredCount = 0;
}

// The console's first lines: how to play. zabu-lite frames them with blank lines.
void WriteWelcomeText() {
  static constexpr const char* Lines[] = {
      "Welcome to Project Tavrin - Zabu",
      "Here are some controls to start with:",
      "Misc:",
      "  - Escape to quit",
      "  - F2 to create a zerg under the cursor",
      "Selection:",
      "  - Left Click to select a unit",
      "  - Ctrl Left Click to select all nearby units of the same type",
      "  - Shift Left Click to add/remove unit from selection",
      "  - Left Drag to select multiple units",
      "  - 0..9 to select a unit group",
      "  - Ctrl + 0..9 to set a unit group",
      "  - Shift + 0..9 to add selected units to the group",
      "Control:",
      "  - Right click on the map to move selected units",
      "  - Shift Right click on the map to make a movement path",
      "  - Right click to follow a friendly unit",
      "  - Right click to attack an hostile unit",
      "  - Zerg: 'A' to use Speed ability on a friendly unit",
      "  - Zerg: 'S' to build an Altar",
      "Chat:",
      "  - Enter to display the chatbox and send a message",
      "  - /connect <ip_server> <ip_self> to connect to a server",
      "Enjoy !",
  };
  for (const char* line : Lines) {
    // Compares pointers, not text; index 23 is the closing line, so adding or removing a line
    // above means changing it.
    if (LiteBuild && line == Lines[23]) ConsoleAddLine("");
    ConsoleAddLine(line);
    if (LiteBuild && line == Lines[0]) ConsoleAddLine("");
  }
}
