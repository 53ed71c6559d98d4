// A hidden window with a current OpenGL context, in a fresh working
// directory with the log open: the set-up of the asset tests that need GL.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "base/FLogs.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

struct GlAssetTest : GlContextTest {
  std::unique_ptr<TempWorkDir> dir;
  static constexpr int Size = 64;

  GlAssetTest() { width = height = Size; }
  void SetUp() override {
    dir = std::make_unique<TempWorkDir>();
    OpenLog();
    GlContextTest::SetUp();
    ASSERT_TRUE(HasRenderingContext());
  }
  void TearDown() override {
    GlContextTest::TearDown();
    dir.reset();
  }

  static GLint Bound() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
  }
  static GLint LevelParameter(GLenum p) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, p, &v);
    return v;
  }
  // RGBA of the pixel at (x, y) counted from the top-left corner.
  static std::array<int, 4> Pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, Size - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
};
