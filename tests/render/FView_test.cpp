/*
 * Checks the camera's arithmetic without a GL context: the view angle, the clamped centre with its
 * derived eye, scrolling by screen edge, keys and middle button, and the frustum tests. The
 * functions work on the globals Camera, Mouse, FrameClock, ViewportSize and FrustumPlanes, so the
 * fixture puts the ones scrolling needs into a known state before each test. Keys are simulated
 * through Platform.KeyDown.
 */
#include "render/FView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "base/FPlatform.h"
#include "display/FResolution.h"
#include "render/FCursor.h"

namespace {

std::set<int> KeysDown;
bool FakeKeyState(int vk) { return KeysDown.count(vk) != 0; }

// Starts with the pointer in mid-screen, away from the scrolling edges, and no key down.
// ClampCamera runs after the angle is set because it derives the eye from it. A frame time of 16
// makes one scroll step 2 * 16 = 32 world units.
struct CameraTest : ::testing::Test {
  void SetUp() override {
    Platform.KeyDown = FakeKeyState;
    KeysDown.clear();
    KeyBindings.fill(0);
    FillScrollBindings();
    ViewportSize = {1280, 1024};
    Mouse = TMouse{};
    Mouse.X = 640;
    Mouse.Y = 512;
    Camera = TCamera{};
    Camera.ViewAngle = InitialViewAngle();
    ClampCamera();
    FrameClock.FrameTime = 16;
  }
  // Platform is global, so the fake key reader must not stay behind for other tests.
  void TearDown() override { Platform = HeadlessPlatform; }
};

TEST_F(CameraTest, ViewAngleIsMinusPointEightPiToTheLastBit) {
  const long double a = InitialViewAngle();
  EXPECT_NEAR(static_cast<double>(a), -0.8 * M_PI, 1e-15);
  // The tangent repeats every pi, so tan(-0.8 pi) equals tan(0.2 pi), about 0.7265.
  EXPECT_NEAR(static_cast<double>(std::tan(a)), 0.7265425280053609, 1e-15);
  EXPECT_NEAR(static_cast<double>(Camera.CenterY - Camera.EyeY), 1162.468, 1e-3);  // the eye stands behind
}

TEST_F(CameraTest, ClampKeepsTheCentreInItsRectangleAndDerivesTheEye) {
  struct Case {
    long double x, y, cx, cy;
  };
  // The centre may lie from 1024 to 4096 in x and from 832 to 4288 in y, limits included.
  const Case cases[] = {
      {2560, 2560, 2560, 2560},       {0, 0, 1024, 832},        {5000, 5000, 4096, 4288},
      {1024, 832, 1024, 832},         {4096, 4288, 4096, 4288}, {NAN, NAN, 1024, 832},  // NaN is "not >="
      {1023.5L, 4288.5L, 1024, 4288},
  };
  for (const Case& c : cases) {
    Camera.CenterX = c.x;
    Camera.CenterY = c.y;
    ClampCamera();
    EXPECT_EQ(Camera.CenterX, c.cx);
    EXPECT_EQ(Camera.CenterY, c.cy);
    EXPECT_EQ(Camera.EyeX, Camera.CenterX);
    EXPECT_NEAR(static_cast<double>(Camera.EyeY), static_cast<double>(c.cy) - 1162.468, 1e-3);
  }
}

TEST_F(CameraTest, EdgeScrollByPointerAndKeys) {
  struct Case {
    const char* what;
    double x, y;
    std::set<int> keys;
    double dx, dy;  // expected move of the centre, in units of 2 * FrameTime
    bool left, right, up, down;
  };
  // The keys are Windows virtual-key codes: 37 is Left, 38 Up, 40 Down and 4 the middle button.
  // The top-left corner moves the centre from (2560, 2560) to (2528, 2592), since up the screen is
  // +y. The flags follow the pointer alone, so an arrow key moves the view without setting one.
  const Case cases[] = {
      {"mid-screen, no key", 640, 512, {}, 0, 0, false, false, false, false},
      {"top-left corner", 0, 0, {}, -1, +1, true, false, true, false},
      {"bottom-right corner", 1279, 1023, {}, +1, -1, false, true, false, true},
      {"Left arrow at the right edge cancels", 1275, 512, {37}, 0, 0, false, true, false, false},
      {"Left arrow mid-screen: no flag", 640, 512, {37}, -1, 0, false, false, false, false},
      {"Up and Down arrows cancel", 640, 512, {38, 40}, 0, 0, false, false, false, false},
      {"x = 10 exactly does not scroll", 10, 512, {}, 0, 0, false, false, false, false},
      {"x = width - 10 exactly does not scroll", 1270, 512, {}, 0, 0, false, false, false, false},
      {"y = 9 scrolls up", 640, 9, {}, 0, +1, false, false, true, false},
      {"middle button held: nothing", 0, 0, {4, 37}, 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera.CenterX = Camera.CenterY = 2560;
    ClampCamera();
    Mouse.X = c.x;
    Mouse.Y = c.y;
    // EdgeScroll has to replace these flags, not add to them, and does so even when the middle
    // button stops the scrolling.
    Mouse.ScrollLeft = Mouse.ScrollRight = Mouse.ScrollUp = Mouse.ScrollDown = true;  // stale flags
    KeysDown = c.keys;
    EdgeScroll();
    EXPECT_EQ(Camera.CenterX, 2560 + c.dx * 32);
    EXPECT_EQ(Camera.CenterY, 2560 + c.dy * 32);
    EXPECT_EQ(Mouse.ScrollLeft, c.left);
    EXPECT_EQ(Mouse.ScrollRight, c.right);
    EXPECT_EQ(Mouse.ScrollUp, c.up);
    EXPECT_EQ(Mouse.ScrollDown, c.down);
    EXPECT_EQ(Mouse.Kind, CursorNormal);  // the kind is kept
  }
}

TEST_F(CameraTest, EdgeScrollLeavesEverythingAloneWhileABoxIsDragged) {
  Mouse.Dragging = true;
  Mouse.X = 0;
  Mouse.ScrollUp = true;
  EdgeScroll();
  EXPECT_EQ(Camera.CenterX, 2560);
  // ScrollUp stays set and ScrollLeft stays unset although the pointer is at the left edge, so
  // neither flag was rewritten.
  EXPECT_TRUE(Mouse.ScrollUp);
  EXPECT_FALSE(Mouse.ScrollLeft);
}

TEST_F(CameraTest, AZeroFrameTimeDoesNotMoveAndLongScrollsStayClamped) {
  FrameClock.FrameTime = 0;
  Mouse.X = 0;
  EdgeScroll();
  EXPECT_EQ(Camera.CenterX, 2560);
  EXPECT_TRUE(Mouse.ScrollLeft);
  FrameClock.FrameTime = 100;
  // At 200 units a call the limit is reached on the eighth, since 1536 / 200 is 7.68; the
  // remaining calls must not pass it.
  for (int i = 0; i < 100; ++i) EdgeScroll();
  EXPECT_EQ(Camera.CenterX, 1024);
}

TEST_F(CameraTest, MiddleButtonDragMovesTheGroundAtHalfSpeed) {
  MouseMoved(600, 500);  // no button: only the pointer moves
  EXPECT_EQ(Camera.CenterX, 2560);
  EXPECT_EQ(Mouse.X, 600);
  EXPECT_EQ(Mouse.Y, 500);
  // The drag is measured from the last pointer position, (600, 500), which was recorded without a
  // button. Moving by (10, 10) shifts the centre by (-5, +5): the ground follows the pointer, and
  // screen y runs down.
  KeysDown = {4};
  MouseMoved(610, 510);
  EXPECT_EQ(Camera.CenterX, 2555);
  EXPECT_EQ(Camera.CenterY, 2565);
  MouseMoved(611, 510);
  EXPECT_EQ(Camera.CenterX, 2554.5L);
  MouseMoved(-100000, 510);  // clamped
  EXPECT_EQ(Camera.CenterX, 4096);
}

// Column-major perspective and look-at, as the graphics library builds them.
void Perspective(float m[16], double fovy, double aspect, double n, double f) {
  // Dividing by 360 instead of 180 gives half the field of view in radians. For 90 degrees that is
  // 45, so t is 1.
  const double t = 1.0 / std::tan(fovy * M_PI / 360.0);
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = static_cast<float>(t / aspect);
  m[5] = static_cast<float>(t);
  m[10] = static_cast<float>((f + n) / (n - f));
  m[11] = -1;
  m[14] = static_cast<float>(2 * f * n / (n - f));
}

TEST(Frustum, PlanesFromAKnownProjectionClassifyPoints) {
  float P[16], M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Perspective(P, 90, 1, 1, 100);  // looking down -z, 45 degrees each side
  FrustumPlanes = FrustumFromMatrices(P, M);
  // With normals of length 1, a plane's value at a point is a distance in world units and can be
  // compared directly with a sphere's radius.
  for (const TPlane& p : FrustumPlanes) EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f);
  struct Case {
    float x, y, z, r;
    bool in;
  };
  // At z = -10 the view reaches 10 units to each side. The point x = 11 is 1 / sqrt(2), about
  // 0.71, outside the slanted plane, so radius 1 still touches it. The sphere at z = 5 is 6 units
  // from the near plane at -1, more than its 5.4.
  const Case cases[] = {
      {0, 0, -10, 0, true},    {9, 0, -10, 0, true},    {11, 0, -10, 0, false},  // right
      {-11, 0, -10, 0, false}, {0, 11, -10, 0, false},  {0, -11, -10, 0, false},
      {0, 0, -101, 0, false},  {0, 0, -0.5f, 0, false},  // far, near
      {11, 0, -10, 1, true},                             // straddles the right plane: visible
      {0, 0, 5, 5.4f, false},                            // behind the eye, radius not enough
  };
  for (const Case& c : cases)
    EXPECT_EQ(SphereInFrustum(c.x, c.y, c.z, c.r), c.in) << c.x << "," << c.y << "," << c.z << " r " << c.r;
  const float a[3] = {-1, -1, -1}, b[3] = {1, 1, 1};
  EXPECT_TRUE(BoxInFrustum(a, b, 0, 0, 0, -10));
  // At x = 20 the box's position is 10 / sqrt(2), about 7.1, beyond the right plane, far more than
  // the radius of 0.5.
  EXPECT_FALSE(BoxInFrustum(a, b, 0.5f, 20, 0, -10));  // the radius is the caller's, not the corners'
}

}  // namespace
