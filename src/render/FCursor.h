// The pointer: where it is, what lies under it, and the input modes the mouse
// and keyboard handlers switch. This header and FCursor.cpp hold the plain
// state; the picking pass and the drawing live in FCursorGL.cpp.
#pragma once
#include <cstdint>
#include <vector>

// Cursor kinds stored in TMouse::Kind.
inline constexpr int32_t CursorNormal = 4;
inline constexpr int32_t CursorTargeting = 9;

struct TMouse {
  double X = 0;  // pointer x in pixels from the left of the drawing panel
  double Y = 0;  // pointer y in pixels from the top, downward
  int32_t Kind = CursorNormal;
  int32_t GroundX = 0;  // ground point under the pointer, world units, every frame
  int32_t GroundY = 0;
  double LastClickTime = 0;  // Now of the last single left click; 0 = none
  bool AbilityTargeting = false;
  bool Placing = false;  // building placement mode
  bool ScrollLeft = false;
  bool ScrollRight = false;
  bool ScrollUp = false;
  bool ScrollDown = false;
  bool Hovering = false;       // the last picking pass hit a unit
  std::vector<int32_t> Hits;   // indices into Units, in hit-record order
  bool Dragging = false;       // selection box being drawn
  double DragStartX = 0;
  double DragStartY = 0;
};

extern TMouse Mouse;

// Stores the kind; ORs the scroll flags in when any is set, else clears all four.
void SetCursorKind(int32_t kind, bool left, bool right, bool up, bool down);
