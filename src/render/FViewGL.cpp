// Render layer: camera, terrain, models, the scene frame and the pointer.
// The camera's projection and the frustum read back from the graphics library.
#include <GL/gl.h>
#include <GL/glu.h>

#include "display/FResolution.h"
#include "render/FView.h"

void InitCamera() {
  Camera.CenterX = 2560;
  Camera.CenterY = 2560;
  Camera.EyeZ = 1600;
  Camera.CenterZ = 0;
  Camera.ViewAngle = InitialViewAngle();
  ClampCamera();
  SetupView();
}

void SetupView() {
  const int width = ViewportSize.Width, height = ViewportSize.Height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 10000.0);
  gluLookAt(static_cast<double>(Camera.EyeX), static_cast<double>(Camera.EyeY), static_cast<double>(Camera.EyeZ),
            static_cast<double>(Camera.CenterX), static_cast<double>(Camera.CenterY),
            static_cast<double>(Camera.CenterZ), 0.0, 1.0, 0.0);
  glMatrixMode(GL_MODELVIEW);
  ExtractFrustum();
}

void ExtractFrustum() {
  float projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  FrustumPlanes = FrustumFromMatrices(projection, modelview);
}
