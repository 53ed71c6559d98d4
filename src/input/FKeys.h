// Key bindings, key-state queries and the keyboard commands.
//
// Inside the game keys are Windows virtual-key numbers (letters 65-90, digits
// 48-57, F1-F12 112-123, Escape 27, arrows 37-40, Shift 16, Ctrl 17, left
// Ctrl 162, right Ctrl 163 ...). They are translated from SDL at the window
// edge (FKeysGL.cpp).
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
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
inline constexpr int F12 = 123;
inline constexpr int LControl = 162;
inline constexpr int RControl = 163;
}  // namespace VK

// 401 key codes; all 0 but the four scroll keys filled in start-up.
inline constexpr int KeyBindingCount = 401;
extern std::array<int32_t, KeyBindingCount> KeyBindings;
inline constexpr int BindScrollLeft = 0, BindScrollRight = 1, BindScrollUp = 2, BindScrollDown = 3;

// Start-up step: the arrow keys scroll.
void FillScrollBindings();

// Virtual-key code of an SDL keycode, 0 for keys the game has no code for.
int VirtualKeyFromSdl(int32_t sdlKey);
// SDL keycode of a virtual-key code, 0 (SDLK_UNKNOWN) when it has none or is a
// modifier or mouse button, which IsKeyDown answers by itself.
int32_t SdlKeyFromVirtualKey(int vk);

// Current up/down state as the window system last pumped it from the event
// queue (KeyStateSource; tests may point it at their own table).
bool IsKeyDown(int vk);
using TKeyStateSource = bool (*)(int vk);
extern TKeyStateSource KeyStateSource;
bool SdlKeyState(int vk);
// IsKeyDown of the code stored at KeyBindings[index]; false outside 0..400.
bool IsBindingDown(int index);

// The key-down event's command.
void KeyCommand(int vk);
