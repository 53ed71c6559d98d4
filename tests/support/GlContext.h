// A hidden window with the game's rendering context, for tests that need real
// OpenGL (run under Xvfb). Sets ModelFrame and ViewportSize like the shell does.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <utility>

#include "app/FGlWindow.h"
#include "display/FResolution.h"

struct GlContextTest : ::testing::Test {
  int width = 1280, height = 1024;
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RequestPixelFormat();
    ModelFrame = SDL_CreateWindow(WindowCaption, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(ModelFrame, nullptr) << SDL_GetError();
    MakeRenderingContext(ModelFrame);
    ViewportSize = {width, height};
  }
  // Window position (y downward, as the pointer's) of a world point under
  // the current matrices.
  static std::pair<double, double> ScreenOf(double x, double y, double z = 0) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
    return {wx, vp[3] - wy};
  }
  void TearDown() override {
    ReleaseRenderingContext();
    if (ModelFrame) SDL_DestroyWindow(ModelFrame);
    ModelFrame = nullptr;
    SDL_Quit();
  }
};
