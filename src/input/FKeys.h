// The keyboard commands, and the translation of SDL's key codes into the
// game's virtual-key numbers (FKeysGL.cpp). Key codes, bindings and the
// key-state queries are in app/FKeyState.h.
#pragma once
#include <cstdint>

#include "app/FKeyState.h"

// Virtual-key code of an SDL keycode, 0 for keys the game has no code for.
int VirtualKeyFromSdl(int32_t sdlKey);
// SDL keycode of a virtual-key code, 0 (SDLK_UNKNOWN) when it has none or is a
// modifier or mouse button, which SdlKeyState answers by itself.
int32_t SdlKeyFromVirtualKey(int vk);
// The key state as SDL last pumped it: the shell's Platform.KeyDown.
bool SdlKeyState(int vk);

// The key-down event's command.
void KeyCommand(int vk);
