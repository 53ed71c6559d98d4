// The camera's view set up in a real context.
#include <GL/gl.h>
#include <GL/glu.h>

#include "render/FView.h"
#include "support/GlContext.h"

namespace {

using ViewTest = GlContextTest;

TEST_F(ViewTest, TheLookAtPointIsInTheMiddleOfTheViewportAndTheCameraIsInTheProjection) {
  InitCamera();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1280);
  EXPECT_EQ(viewport[3], 1024);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLdouble P[16], M[16];
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  glGetDoublev(GL_MODELVIEW_MATRIX, M);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view stays the identity";
  GLdouble wx, wy, wz;
  gluProject(2560, 2560, 0, M, P, viewport, &wx, &wy, &wz);
  EXPECT_NEAR(wx, 640, 0.01);
  EXPECT_NEAR(wy, 512, 0.01);
  // Up the screen is +y: a point further along y is higher in the window.
  GLdouble ux, uy, uz;
  gluProject(2560, 2700, 0, M, P, viewport, &ux, &uy, &uz);
  EXPECT_NEAR(ux, 640, 0.01);
  EXPECT_GT(uy, wy);
}

TEST_F(ViewTest, FrustumPlanesSeeTheLookAtPointButNotTheMapCorner) {
  InitCamera();
  EXPECT_TRUE(SphereInFrustum(2560, 2560, 0, 0));
  EXPECT_FALSE(SphereInFrustum(0, 0, 0, 10));
  EXPECT_FALSE(SphereInFrustum(2560, 2560, 2000, 10));  // above the eye
  // About one world unit per pixel across at the look-at distance: a point
  // 600 units to the side is still in view, 800 is not.
  EXPECT_TRUE(SphereInFrustum(2560 + 600, 2560, 0, 0));
  EXPECT_FALSE(SphereInFrustum(2560 + 800, 2560, 0, 0));
}

}  // namespace
