// Render layer: camera, terrain, models, the scene frame and the pointer.
// The pointer's plain state.
#include "render/FCursor.h"

#include <cmath>

#include "world/FUnitLoad.h"

// Holds the one pointer state that the mouse handling, the picking pass and the drawing share, and
// turns it into what the cursor shows. CursorLook works on the TMouse it is given: it picks kind,
// colour and sprite cell, asking CursorPulse for the brightness. The cell then goes through
// CursorCell to become texture coordinates, while ArrowAngle turns the same scroll flags into a
// rotation.
TMouse Mouse;

void ResetPointer() { Mouse = TMouse{}; }

bool AnyHitOwn() {
  for (int32_t h : Mouse.Hits)
    if (const TUnit* u = FindUnit(h); u && u->Owner == PlayerId) return true;
  return false;
}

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

TCursorCell CursorCell(int64_t k) {
  const int64_t column = k % 8;
  // Rows count down from the top of the texture: k = 9 is column 1, row 3, so s runs 0.125 to 0.25
  // and t 0.5 to 0.75.
  const int64_t row = 4 - k / 8;
  return {static_cast<float>(column) / 8, static_cast<float>(column + 1) / 8, static_cast<float>(row - 1) / 4,
          static_cast<float>(row) / 4};
}

double CursorPulse(int64_t now) {
  const double phase = static_cast<double>((now / 10) % 100) / 100;
  return std::fabs(phase - 0.5) + 0.5;
}

TCursorLook CursorLook(const TMouse& m, int64_t now, bool ownHit) {
  TCursorLook look;
  look.Kind = (m.ScrollLeft || m.ScrollRight || m.ScrollUp || m.ScrollDown) ? CursorScroll : m.Kind;
  auto colour = [&](float r, float g, float b) {
    look.Coloured = true;
    look.R = r, look.G = g, look.B = b;
  };
  if (m.Hovering && !m.Dragging) {
    if (look.Kind == CursorNormal) {
      const float p = static_cast<float>(CursorPulse(now));
      ownHit ? colour(0, p, p) : colour(p, 0, 0);
    } else if (look.Kind == CursorTargeting) {
      ownHit ? colour(0, 1, 1) : colour(1, 0, 0);
    }
  } else if (look.Kind == CursorTargeting) {
    colour(0, 1, 0);
    look.Kind = CursorTargetNothing;
  }
  const int64_t frames = look.Kind == CursorScroll ? 3 : look.Kind == CursorTargeting ? 8 : 1;
  // Kinds count cells from 1, hence the - 1. Scrolling at now = 160: 160 / 75 = 2, 2 % 3 = 2, cell
  // 2 + 6 - 1 = 7.
  look.Cell = (now / 75) % frames + look.Kind - 1;
  return look;
}

double ArrowAngle(bool left, bool right, bool up, bool down) {
  // Diagonals are tested before their single directions, which would otherwise match first.
  if (up && left) return -135;
  if (up && right) return -45;
  if (up) return -90;
  if (down && left) return 135;
  if (down && right) return 45;
  if (down) return 90;
  if (left) return 180;
  return 0;
}
