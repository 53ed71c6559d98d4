// The chat console's line store and the one entry point through which every
// layer writes to the console (headless, FInterfaceDraw.cpp: the one
// interface file any layer may include), and the interface drawing. Lines
// reach the interface scripts through the log's line sink (app/FLogs.h),
// which the script host installs.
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

// ---- Drawing (FInterfaceDrawGL.cpp; the context must be current) ----------
// The drawing half sits with the interface: only the scene frame's overlay
// calls it, with the model-view matrix scaled from the root's 1600 x 1200 to
// the window.

// Draws the frame and its subtree: runs each visible frame's "OnUpdate", lays
// it out, draws its backdrop, textures, font strings and child frames, in
// that order. Hidden and virtual frames are skipped with their subtrees.
void DrawInterfaceFrame(int32_t index);
