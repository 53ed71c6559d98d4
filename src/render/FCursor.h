// Render layer: camera, terrain, models, the scene frame and the pointer.
// The pointer: where it is, what lies under it, and the input modes the mouse
// and keyboard handlers switch. This header and FCursor.cpp hold the plain
// state and the cursor's look; the picking pass and the drawing live in
// FCursorGL.cpp.
#pragma once
#include <cstdint>
#include <vector>

// Cursor kinds: the first sprite cell of each look on the cursor sheet.
// TMouse::Kind holds CursorNormal or CursorTargeting; the other two are looks
// DrawCursor derives from the state.
inline constexpr int32_t CursorTargetNothing = 2;  // targeting with no unit under the pointer
inline constexpr int32_t CursorNormal = 4;
inline constexpr int32_t CursorScroll = 6;  // the scroll arrow, while the view scrolls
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
  bool Hovering = false;  // the last picking pass hit a unit
  // Ids of the units hit, in hit-record order (which is unit-list order). Ids,
  // not positions in Units: the update between the picking pass and a click
  // removes the dead, which moves the units after them.
  std::vector<int32_t> Hits;
  bool Dragging = false;  // selection box being drawn
  double DragStartX = 0;
  double DragStartY = 0;
};

extern TMouse Mouse;

// Everything back to its start: no modes, no hits, the normal kind (start-up, tests).
void ResetPointer();

// Whether any unit under the pointer (Hits) belongs to the local player.
bool AnyHitOwn();

// Stores the kind; ORs the scroll flags in when any is set, else clears all four.
void SetCursorKind(int32_t kind, bool left, bool right, bool up, bool down);

// ---- The drawn cursor (decisions here; drawing and picking in FCursorGL.cpp)

// Texture rectangle of sprite cell k of the 8 x 4 cursor sheet.
struct TCursorCell {
  float s0, s1, t0, t1;
};
TCursorCell CursorCell(int64_t k);

// Triangle wave between 0.5 and 1, period 1000 ms.
double CursorPulse(int64_t now);

// What DrawCursor shows this frame.
struct TCursorLook {
  int32_t Kind = CursorNormal;  // any of the four kinds
  int64_t Cell = 3;             // sprite cell
  bool Coloured = false;        // false: the current colour stays
  float R = 1, G = 1, B = 1;
};
// ownHit: the first unit under the pointer belongs to the local team.
TCursorLook CursorLook(const TMouse& m, int64_t now, bool ownHit);

// Rotation of the scroll arrow (degrees, overlay y downward) for the scroll flags.
double ArrowAngle(bool left, bool right, bool up, bool down);

// Hides the system pointer and starts in the normal kind.
void InitPointer();
// The picking pass: sets Hovering and Hits.
void PickUnits();
// Sets GroundX, GroundY from the matrices SetupView left.
void UnprojectPointer();
void DrawCursor();
void DrawSelectionBox(double x1, double y1, double x2, double y2);
void DrawColouredQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
