// Input layer: selection, orders and commands from mouse and keyboard.
// The keyboard commands, and the translation of SDL's key codes into the
// game's virtual-key numbers (FKeysGL.cpp). Key codes, bindings and the
// key-state queries are in base/FKeyState.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/FKeyState.h"

// Virtual-key code of an SDL keycode, 0 for keys the game has no code for.
int VirtualKeyFromSdl(int32_t sdlKey);
// SDL keycode of a virtual-key code, 0 (SDLK_UNKNOWN) when it has none or is a
// modifier or mouse button, which SdlKeyState answers by itself.
int32_t SdlKeyFromVirtualKey(int vk);
// The key state as SDL last pumped it: the shell's Platform.KeyDown.
bool SdlKeyState(int vk);

// The key-down event's command. Page Up and Page Down ask the interface to
// scroll (AddScrollSteps); while the interface holds the keyboard nothing
// else happens, so the key only types. A key whose command cannot act for
// the selection says why on the warning line.
void KeyCommand(int vk);

// The modifiers held with a key, as the key event reports them.
struct TKeyModifiers {
  bool Ctrl = false;
  bool Alt = false;  // with Ctrl as well, this is AltGr typing a character
};

// The character a key types that the window reports as a key only: Enter 13,
// Backspace 8, Escape 27, Tab 9 (their virtual-key codes are these
// characters), and with Ctrl (without Alt) the control characters: A..Z
// 1..26, '[' 27, '\' 28, ']' 29, Enter 10, Backspace 127. 0 for every
// other key.
int ControlCharacterOfKey(int vk, TKeyModifiers modifiers = {});

// The 8-bit text of a UTF-8 text (the clipboard's): each character from 1
// to 255 as its byte; characters beyond, and malformed bytes, are dropped.
std::string Latin1FromUtf8(std::string_view utf8);

// The character codes of a text-input event's UTF-8 text, for the
// interface's key presses: one code per character from 1 to 255 (the
// interface's strings are 8-bit); characters beyond, and malformed bytes,
// are dropped.
std::vector<int> TypedCharacters(std::string_view utf8);
