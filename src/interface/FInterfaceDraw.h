// The chat console's line store and the one entry point through which every
// layer writes to the console; headless, and the one interface header any
// layer may include. Lines reach the interface scripts through the log's
// line sink (app/FLogs.h), which the script host installs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

inline constexpr int ConsoleLineCount = 36;

// The most recent console lines, newest at index 0; empty at start.
extern std::array<std::string, ConsoleLineCount> ConsoleLines;

// Stores the line (the oldest drops out) and hands it to the interface script.
void ConsoleAddLine(const std::string& text);

// The start-up help on the console, one line per call (zabu-lite adds a
// blank line after the first line and before the last).
void WriteWelcomeText();

// Delivers an interface event (1: the unit selection changed) to the frames'
// "OnEvent" scripts. Nothing receives it until the interface is loaded.
void DeliverEvent(int32_t event);
