// Render layer: camera, terrain, models, the scene frame and the pointer.
// The camera and the view frustum.
//
// The camera looks down on the ground (z = 0) from a fixed height and tilt;
// only its look-at point moves, inside a fixed rectangle. The camera
// transformation lives in the projection matrix (SetupView); the model-view
// matrix holds the identity between draws.
#pragma once
#include <array>

struct TCamera {               // extended precision; converted to double for the graphics library
  long double CenterX = 2560;  // look-at point, within [1024, 4096] after any move
  long double CenterY = 2560;  // within [832, 4288] after any move
  long double CenterZ = 0;
  long double EyeX = 0;  // always CenterX
  long double EyeY = 0;  // CenterY - tan(ViewAngle) * EyeZ
  long double EyeZ = 1600;
  long double ViewAngle = 0;  // -0.8 pi
};
extern TCamera Camera;

// -0.8 pi exactly as the 80-bit value with mantissa 0xA0D97BB4E78701C4.
long double InitialViewAngle();

// A plane (a, b, c, d), (a, b, c) of unit length; a point is inside when
// a*x + b*y + c*z + d > 0.
using TPlane = std::array<float, 4>;
// right, left, bottom, top, far, near
extern std::array<TPlane, 6> FrustumPlanes;

void InitCamera();              // centre of the map, clamped, then SetupView
void ClampCamera();             // after every change of CenterX or CenterY
void SetupView();               // viewport, perspective and look-at; then ExtractFrustum
void EdgeScroll();              // once per frame, before the picking pass
void MouseMoved(int x, int y);  // pointer moved inside ModelFrame (y downward)

// Planes from the current projection and model-view matrices.
void ExtractFrustum();
// The same from given matrices (column-major, as the graphics library stores them).
std::array<TPlane, 6> FrustumFromMatrices(const float projection[16], const float modelview[16]);

bool SphereInFrustum(float x, float y, float z, float radius);
bool BoxInFrustum(const float corner1[3], const float corner2[3], float radius, float ox, float oy, float oz);
