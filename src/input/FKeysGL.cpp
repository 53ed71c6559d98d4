// Input layer: selection, orders and commands from mouse and keyboard.
// Key-code translation at the window edge and key-state queries from SDL.
#include <SDL2/SDL.h>

#include "input/FKeys.h"

namespace {

// One row pairs a game key code with an SDL keycode. A code may fill several rows: a lookup by SDL
// key accepts each of them, while a lookup by game code stops at the first, so row order matters.
struct TKeyPair {
  int vk;
  SDL_Keycode sdl;
};

// Keys with a fixed code; letters, digits and function keys are ranges below.
constexpr TKeyPair FixedKeys[] = {
    {VK::Back, SDLK_BACKSPACE},
    {VK::Tab, SDLK_TAB},
    {VK::Return, SDLK_RETURN},
    {VK::Return, SDLK_KP_ENTER},
    {VK::Escape, SDLK_ESCAPE},
    {VK::Space, SDLK_SPACE},
    {VK::Left, SDLK_LEFT},
    {VK::Up, SDLK_UP},
    {VK::Right, SDLK_RIGHT},
    {VK::Down, SDLK_DOWN},
    {VK::Delete, SDLK_DELETE},
    {VK::Shift, SDLK_LSHIFT},
    {VK::Shift, SDLK_RSHIFT},
    {VK::Control, SDLK_LCTRL},
    {VK::Control, SDLK_RCTRL},
    {VK::Menu, SDLK_LALT},
    {VK::Menu, SDLK_RALT},
    {VK::Prior, SDLK_PAGEUP},
    {VK::Next, SDLK_PAGEDOWN},
    {VK::OemOpenBracket, SDLK_LEFTBRACKET},
    {VK::OemBackslash, SDLK_BACKSLASH},
    {VK::OemCloseBracket, SDLK_RIGHTBRACKET},
};

}  // namespace

// Letters, digits and function keys are runs in both numberings, so an offset carries over: SDLK_c
// is 2 past SDLK_a and gives 'A' + 2, which is 'C'.
int VirtualKeyFromSdl(int32_t key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK::F1 + (key - SDLK_F1);
  for (const TKeyPair& p : FixedKeys)
    if (p.sdl == key) return p.vk;
  return 0;
}

int32_t SdlKeyFromVirtualKey(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
  if (vk >= VK::F1 && vk <= VK::F12) return SDLK_F1 + (vk - VK::F1);
  // These have rows in the table, so without this test the search would return the left-hand key
  // alone.
  if (vk == VK::Shift || vk == VK::Control || vk == VK::Menu) return SDLK_UNKNOWN;
  // Return yields SDLK_RETURN here, as its row precedes the keypad's.
  for (const TKeyPair& p : FixedKeys)
    if (p.vk == vk) return p.sdl;
  return SDLK_UNKNOWN;
}

bool SdlKeyState(int vk) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // The array is indexed by scancode; 0 is SDL_SCANCODE_UNKNOWN, the answer for a keycode the
  // current layout lacks.
  auto down = [&](SDL_Scancode sc) { return sc > 0 && sc < count && state[sc] != 0; };
  switch (vk) {
    // SDL_BUTTON turns button number 2 into the mask 1 << 1.
    case VK::MButton: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    case VK::Shift: return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
    case VK::Control: return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
    case VK::Menu: return down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT);
    case VK::LControl: return down(SDL_SCANCODE_LCTRL);
    case VK::RControl: return down(SDL_SCANCODE_RCTRL);
    default: break;
  }
  const SDL_Keycode key = SdlKeyFromVirtualKey(vk);
  if (key == SDLK_UNKNOWN) return false;
  return down(SDL_GetScancodeFromKey(key));
}
