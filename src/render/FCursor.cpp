// The pointer's plain state.
#include "render/FCursor.h"

TMouse Mouse;

void SetCursorKind(int32_t kind, bool left, bool right, bool up, bool down) {
  Mouse.Kind = kind;
  if (left || right || up || down) {
    Mouse.ScrollLeft |= left;
    Mouse.ScrollRight |= right;
    Mouse.ScrollUp |= up;
    Mouse.ScrollDown |= down;
  } else {
    Mouse.ScrollLeft = Mouse.ScrollRight = Mouse.ScrollUp = Mouse.ScrollDown = false;
  }
}
