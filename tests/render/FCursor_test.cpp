/*
 * Checks the pointer's drawing decisions without a window: which sheet cell, tint and arrow angle
 * follow from a pointer state, and how scroll flags build up. CursorCell, CursorPulse, CursorLook
 * and ArrowAngle are tested through their return values, with time passed in as milliseconds.
 * SetCursorKind instead writes the global Mouse, so the tests that call it start from a fresh
 * TMouse.
 */
#include "render/FCursor.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorCells, RectanglesOfTheEightByFourSheet) {
  struct Case {
    int64_t k;
    float s0, s1, t0, t1;
  };
  // Cells count left to right from the top row, while t grows upward. Cell 15 is column 7 of the
  // second row, so s runs from 7/8 to 1 and t from 0.5 to 0.75.
  const Case cases[] = {
      {3, 3 / 8.f, 4 / 8.f, 0.75f, 1.f}, {1, 1 / 8.f, 2 / 8.f, 0.75f, 1.f}, {5, 5 / 8.f, 6 / 8.f, 0.75f, 1.f},
      {8, 0.f, 1 / 8.f, 0.5f, 0.75f},    {15, 7 / 8.f, 1.f, 0.5f, 0.75f},
  };
  for (const Case& c : cases) {
    const TCursorCell cell = CursorCell(c.k);
    EXPECT_FLOAT_EQ(cell.s0, c.s0) << c.k;
    EXPECT_FLOAT_EQ(cell.s1, c.s1) << c.k;
    EXPECT_FLOAT_EQ(cell.t0, c.t0) << c.k;
    EXPECT_FLOAT_EQ(cell.t1, c.t1) << c.k;
  }
}

TEST(CursorLook, PulseIsATriangleWaveOverOneSecond) {
  // The wave falls from 1 to 0.5 and climbs back, so a pulsing tint never goes darker than half:
  // 250 ms gives 0.75 on the way down, 990 ms gives 0.99 on the way up.
  EXPECT_DOUBLE_EQ(CursorPulse(1000), 1.0);
  EXPECT_DOUBLE_EQ(CursorPulse(500), 0.5);
  EXPECT_DOUBLE_EQ(CursorPulse(990), 0.99);
  EXPECT_DOUBLE_EQ(CursorPulse(250), 0.75);
}

TEST(CursorLook, KindCellAndColourByPointerState) {
  struct Case {
    const char* what;
    int32_t kind;
    bool hovering, dragging, scrollLeft, own;
    int64_t now;
    int32_t shownKind;
    int64_t cell;
    bool coloured;
    float r, g, b;
  };
  // Animated kinds advance one cell per 75 ms. Targeting starts at cell 8, so 75 * 3 shows 11 and
  // step 8 has wrapped back to 8; the scroll arrow has three cells from 5, so step 3 is 5 again.
  const Case cases[] = {
      {"normal over nothing", 4, false, false, false, false, 0, 4, 3, false, 1, 1, 1},
      {"normal over an own unit pulses cyan", 4, true, false, false, true, 500, 4, 3, true, 0, 0.5f, 0.5f},
      {"normal over an enemy pulses red", 4, true, false, false, false, 1000, 4, 3, true, 1, 0, 0},
      {"targeting over an own unit: cyan, animated", 9, true, false, false, true, 75 * 3, 9, 11, true, 0, 1, 1},
      {"targeting over an enemy: red", 9, true, false, false, false, 75 * 8, 9, 8, true, 1, 0, 0},
      {"targeting over nothing: green target", 9, false, false, false, false, 0, 2, 1, true, 0, 1, 0},
      {"targeting while dragging over own: green", 9, true, true, false, true, 0, 2, 1, true, 0, 1, 0},
      {"scrolling wins over targeting", 9, true, false, true, true, 75, 6, 6, false, 1, 1, 1},
      {"scroll arrow cycles 5, 6, 7, 5", 4, false, false, true, false, 75 * 3, 6, 5, false, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMouse m;
    m.Kind = c.kind;
    m.Hovering = c.hovering;
    m.Dragging = c.dragging;
    m.ScrollLeft = c.scrollLeft;
    const TCursorLook look = CursorLook(m, c.now, c.own);
    EXPECT_EQ(look.Kind, c.shownKind);
    EXPECT_EQ(look.Cell, c.cell);
    EXPECT_EQ(look.Coloured, c.coloured);
    // Rows without a tint carry 1, 1, 1 as filler, which is not compared.
    if (c.coloured) {
      EXPECT_FLOAT_EQ(look.R, c.r);
      EXPECT_FLOAT_EQ(look.G, c.g);
      EXPECT_FLOAT_EQ(look.B, c.b);
    }
  }
}

TEST(CursorLook, ScrollArrowPointsTheWayTheViewMoves) {
  struct Case {
    bool left, right, up, down;
    double angle;
  };
  // Angles are in degrees with positive turning down the screen. In the last row left and right
  // are both set, and left wins: -135, the same as left and up.
  const Case cases[] = {
      {true, false, true, false, -135}, {false, true, true, false, -45}, {false, false, true, false, -90},
      {true, false, false, true, 135},  {false, true, false, true, 45},  {false, false, false, true, 90},
      {true, false, false, false, 180}, {false, true, false, false, 0},  {true, true, true, false, -135},
  };
  for (const Case& c : cases) EXPECT_EQ(ArrowAngle(c.left, c.right, c.up, c.down), c.angle);
}

TEST(CursorKind, SetCursorKindOrsScrollFlagsOrClearsThem) {
  Mouse = TMouse{};
  SetCursorKind(9, true, false, false, false);
  // The second call passes left as false, yet ScrollLeft must survive, because a call with some
  // flag set adds to the earlier ones. A call with four false flags is what clears them.
  SetCursorKind(9, false, false, true, false);
  EXPECT_TRUE(Mouse.ScrollLeft && Mouse.ScrollUp);
  EXPECT_EQ(Mouse.Kind, 9);
  SetCursorKind(4, false, false, false, false);
  EXPECT_FALSE(Mouse.ScrollLeft || Mouse.ScrollUp);
  EXPECT_EQ(Mouse.Kind, 4);
}

TEST(CursorKind, ScrollFlagsAccumulateUntilCleared) {
  Mouse = TMouse{};
  SetCursorKind(9, true, false, false, false);
  SetCursorKind(9, false, false, true, false);
  EXPECT_EQ(Mouse.Kind, 9);
  EXPECT_TRUE(Mouse.ScrollLeft && Mouse.ScrollUp);
  EXPECT_FALSE(Mouse.ScrollRight || Mouse.ScrollDown);
  SetCursorKind(4, false, false, false, false);
  EXPECT_EQ(Mouse.Kind, 4);
  EXPECT_FALSE(Mouse.ScrollLeft || Mouse.ScrollUp);
}

}  // namespace
