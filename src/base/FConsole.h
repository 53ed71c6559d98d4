// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The chat console's line store and the one entry point through which every
// layer writes to the console. Lines reach the interface scripts through the
// log's line sink (base/FLogs.h), which the script host installs.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FLogs.h"

inline constexpr int ConsoleLineCount = 36;

// The most recent console lines, newest at index 0; empty at start.
extern std::array<std::string, ConsoleLineCount> ConsoleLines;
// The level each stored line was added with, at the same index.
extern std::array<int, ConsoleLineCount> ConsoleLineLevels;

// The stored lines with their levels, oldest first: only those added so far
// (an empty line added is kept, an empty slot is not). For an interface
// that starts again (F1) and wants its recent lines back.
std::vector<THeldLine> StoredConsoleLines();
// Empties the store (tests).
void ResetConsole();

// Stores the line (the oldest drops out) and hands it to the interface script
// with its level (base/FLogs.h: ConsoleLine, or TrafficLine for the network's
// lines about datagrams sent), or holds it while no script takes lines.
void ConsoleAddLine(const std::string& text, int level = ConsoleLine);

// The start-up help on the console, one line per call (zabu-lite adds a
// blank line after the first line and before the last).
void WriteWelcomeText();
