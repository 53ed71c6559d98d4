// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Key bindings and key-state queries.
#include "base/FKeyState.h"

#include "base/FPlatform.h"

std::array<int32_t, KeyBindingCount> KeyBindings{};

void FillScrollBindings() {
  KeyBindings[BindScrollLeft] = VK::Left;
  KeyBindings[BindScrollRight] = VK::Right;
  KeyBindings[BindScrollUp] = VK::Up;
  KeyBindings[BindScrollDown] = VK::Down;
}

bool IsKeyDown(int vk) { return Platform.KeyDown(vk); }

bool IsBindingDown(int index) {
  if (index < 0 || index >= KeyBindingCount) return false;
  return IsKeyDown(KeyBindings[index]);
}
