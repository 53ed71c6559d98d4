// Key bindings and keyboard commands.
#include "input/FKeys.h"

#include "app/FGlWindow.h"

std::array<int32_t, KeyBindingCount> KeyBindings{};

void FillScrollBindings() {
  KeyBindings[BindScrollLeft] = VK::Left;
  KeyBindings[BindScrollRight] = VK::Right;
  KeyBindings[BindScrollUp] = VK::Up;
  KeyBindings[BindScrollDown] = VK::Down;
}

bool IsKeyDown(int vk) { return KeyStateSource(vk); }

bool IsBindingDown(int index) {
  if (index < 0 || index >= KeyBindingCount) return false;
  return IsKeyDown(KeyBindings[index]);
}

void KeyCommand(int vk) {
  switch (vk) {
    case VK::Escape:
      // The leave request and the closing of the endpoint come first once the
      // network exists.
      RequestTermination();
      break;
    default:
      break;
  }
}
