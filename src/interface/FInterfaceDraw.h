// The chat console's line store. (The interface drawing lives in
// FInterfaceDrawGL.cpp.)
#pragma once
#include <array>
#include <string>

inline constexpr int ConsoleLineCount = 36;

// The most recent console lines, newest at index 0; empty at start.
extern std::array<std::string, ConsoleLineCount> ConsoleLines;

// Stores the line (the oldest drops out) and hands it to the interface script.
void ConsoleAddLine(const std::string& text);
