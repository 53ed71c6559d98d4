// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The chat console's line store and the one entry point through which every
// layer writes to the console. Lines reach the interface scripts through the
// log's line sink (base/FLogs.h), which the script host installs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/FLogs.h"

inline constexpr int ConsoleLineCount = 36;

// The most recent console lines, newest at index 0; empty at start.
extern std::array<std::string, ConsoleLineCount> ConsoleLines;

// Stores the line (the oldest drops out) and hands it to the interface script
// with its level (base/FLogs.h: ConsoleLine, or TrafficLine for the network's
// lines about datagrams sent), or holds it while no script takes lines.
void ConsoleAddLine(const std::string& text, int level = ConsoleLine);

// The start-up help on the console, one line per call (zabu-lite adds a
// blank line after the first line and before the last).
void WriteWelcomeText();
