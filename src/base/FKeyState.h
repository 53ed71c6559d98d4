// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Key codes, key bindings and key-state queries, usable by every layer.
//
// Inside the game keys are Windows virtual-key numbers (letters 65-90, digits
// 48-57, F1-F12 112-123, Escape 27, arrows 37-40, Shift 16, Ctrl 17, left
// Ctrl 162, right Ctrl 163 ...). They are translated from SDL at the window
// edge (input/FKeysGL.cpp); the state itself comes through Platform.KeyDown.
#pragma once
#include <array>
#include <cstdint>

namespace VK {
inline constexpr int MButton = 4;
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33;  // Page Up
inline constexpr int Next = 34;   // Page Down
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
inline constexpr int F4 = 115;
inline constexpr int F5 = 116;
inline constexpr int F6 = 117;
inline constexpr int F12 = 123;
inline constexpr int LControl = 162;
inline constexpr int RControl = 163;
inline constexpr int OemOpenBracket = 219;   // '[' on a US keyboard
inline constexpr int OemBackslash = 220;     // '\'
inline constexpr int OemCloseBracket = 221;  // ']'
}  // namespace VK

// 401 key codes; all 0 but the four scroll keys filled in start-up.
inline constexpr int KeyBindingCount = 401;
extern std::array<int32_t, KeyBindingCount> KeyBindings;
inline constexpr int BindScrollLeft = 0, BindScrollRight = 1, BindScrollUp = 2, BindScrollDown = 3;

// Start-up step: the arrow keys scroll.
void FillScrollBindings();

// Current up/down state of a virtual key (Platform.KeyDown).
bool IsKeyDown(int vk);
// IsKeyDown of the code stored at KeyBindings[index]; false outside 0..400.
bool IsBindingDown(int index);
