// Render layer: camera, terrain, models, the scene frame and the pointer.
// Camera movement and frustum tests (no graphics library calls here).
#include "render/FView.h"

#include <cmath>

#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "display/FResolution.h"
#include "render/FCursor.h"

// Moves the camera's look-at point by edge, key or middle-button drag, and tests spheres against
// the frustum. Moves end in ClampCamera, which also re-derives the eye; the projection and
// FrustumPlanes follow only when SetupView runs.
TCamera Camera;
std::array<TPlane, 6> FrustumPlanes{};

long double InitialViewAngle() {
  // mantissa * 2^(0x4000 - 0x3FFF - 63), negative
  return -static_cast<long double>(0xA0D97BB4E78701C4ULL) * 0x1p-62L;
}

void ClampCamera() {
  // The negated test also sends a NaN to the lower bound.
  if (!(Camera.CenterX >= 1024)) Camera.CenterX = 1024;
  if (Camera.CenterX > 4096) Camera.CenterX = 4096;
  if (!(Camera.CenterY >= 832)) Camera.CenterY = 832;
  if (Camera.CenterY > 4288) Camera.CenterY = 4288;
  Camera.EyeX = Camera.CenterX;
  // tan(-0.8 pi) is about 0.727, so at height 1600 the eye sits some 1162 units below CenterY.
  Camera.EyeY = Camera.CenterY - std::tan(Camera.ViewAngle) * Camera.EyeZ;
}

void EdgeScroll() {
  if (Mouse.Dragging) return;  // the selection box owns the pointer; flags stay
  SetCursorKind(Mouse.Kind, false, false, false, false);
  if (IsKeyDown(VK::MButton)) return;  // the middle-button drag owns the view

  const long double step = 2 * static_cast<long double>(FrameClock.FrameTime);
  const int width = ViewportSize.Width, height = ViewportSize.Height;
  // The four tests are independent, so a corner scrolls both axes. A held scroll key moves the
  // view without setting its flag.
  if (Mouse.X < 10 || IsBindingDown(BindScrollLeft)) {
    Camera.CenterX -= step;
    if (!IsBindingDown(BindScrollLeft)) Mouse.ScrollLeft = true;
    ClampCamera();
  }
  if (Mouse.X > width - 10 || IsBindingDown(BindScrollRight)) {
    Camera.CenterX += step;
    if (!IsBindingDown(BindScrollRight)) Mouse.ScrollRight = true;
    ClampCamera();
  }
  if (Mouse.Y < 10 || IsBindingDown(BindScrollUp)) {
    Camera.CenterY += step;
    if (!IsBindingDown(BindScrollUp)) Mouse.ScrollUp = true;
    ClampCamera();
  }
  if (Mouse.Y > height - 10 || IsBindingDown(BindScrollDown)) {
    Camera.CenterY -= step;
    if (!IsBindingDown(BindScrollDown)) Mouse.ScrollDown = true;
    ClampCamera();
  }
}

void MouseMoved(int x, int y) {
  if (IsKeyDown(VK::MButton)) {
    // The ground follows the pointer at half speed.
    Camera.CenterX -= (x - Mouse.X) / 2;
    // Window y runs downward and world y upward, hence the opposite sign: 10 pixels down adds 5.
    Camera.CenterY += (y - Mouse.Y) / 2;
  }
  ClampCamera();
  Mouse.X = x;
  Mouse.Y = y;
}

std::array<TPlane, 6> FrustumFromMatrices(const float P[16], const float M[16]) {
  float C[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      C[4 * i + j] = M[4 * i] * P[j] + M[4 * i + 1] * P[4 + j] + M[4 * i + 2] * P[8 + j] + M[4 * i + 3] * P[12 + j];
  // A visible point has -w < x < w in clip space, so w - x > 0 gives the right plane and w + x > 0
  // the left; C[3], C[7], C[11], C[15] make up w.
  std::array<TPlane, 6> planes = {{
      {C[3] - C[0], C[7] - C[4], C[11] - C[8], C[15] - C[12]},   // right
      {C[3] + C[0], C[7] + C[4], C[11] + C[8], C[15] + C[12]},   // left
      {C[3] + C[1], C[7] + C[5], C[11] + C[9], C[15] + C[13]},   // bottom
      {C[3] - C[1], C[7] - C[5], C[11] - C[9], C[15] - C[13]},   // top
      {C[3] - C[2], C[7] - C[6], C[11] - C[10], C[15] - C[14]},  // far
      {C[3] + C[2], C[7] + C[6], C[11] + C[10], C[15] + C[14]},  // near
  }};
  for (TPlane& p : planes) {
    // Dividing d as well makes the plane's value a distance in world units, comparable with a
    // radius.
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (float& v : p) v /= len;
  }
  return planes;
}

bool SphereInFrustum(float x, float y, float z, float radius) {
  for (const TPlane& p : FrustumPlanes)
    if (p[0] * x + p[1] * y + p[2] * z + p[3] <= -radius) return false;
  return true;
}

// The radius is the caller's; the corners give only the centre.
bool BoxInFrustum(const float c1[3], const float c2[3], float radius, float ox, float oy, float oz) {
  return SphereInFrustum((c1[0] + c2[0]) / 2 + ox, (c1[1] + c2[1]) / 2 + oy, (c1[2] + c2[2]) / 2 + oz, radius);
}
