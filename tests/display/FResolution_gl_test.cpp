// The rendering context on a real (hidden) window under Xvfb.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/FGlWindow.h"
#include "display/FResolution.h"

namespace {

// Gives each test its own video subsystem and hidden window. The window lives in the global
// ModelFrame, which the display functions called without a window argument work on.
struct ContextTest : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads the GL attributes when it creates an OpenGL window, so the pixel format has to be
    // requested before the window exists.
    RequestPixelFormat();
    ModelFrame = SDL_CreateWindow(WindowCaption, 0, 0, 320, 200, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(ModelFrame, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The context goes before the window it was made for, and SDL shuts down last.
    ReleaseRenderingContext();
    SDL_DestroyWindow(ModelFrame);
    ModelFrame = nullptr;
    SDL_Quit();
  }
};

TEST_F(ContextTest, CreatesADoubleBufferedContextWithDepthAndTheInitialDepthState) {
  MakeRenderingContext(ModelFrame);
  ASSERT_TRUE(HasRenderingContext());
  int doubleBuffer = 0, depth = 0, red = 0;
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  EXPECT_EQ(doubleBuffer, 1);
  // Depth size is a minimum request in SDL, so a driver may give more, such as 32 bits.
  EXPECT_GE(depth, 24);
  EXPECT_EQ(red, 8);
  GLfloat clear = 0;
  GLint func = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear);
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(clear, 1.0f);
  EXPECT_EQ(func, 0x0201);  // GL_LESS
}

TEST_F(ContextTest, ReleaseLeavesNoContextCurrentAndCreateAgainWorks) {
  MakeRenderingContext(ModelFrame);
  ReleaseRenderingContext();
  EXPECT_FALSE(HasRenderingContext());
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  MakeRenderingContext(ModelFrame);
  EXPECT_TRUE(HasRenderingContext());
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(ContextTest, WindowedSettingsGiveANormalSizeableWindow) {
  // The settings are global and the fixture does not reset them.
  DisplaySettings.FullScreen = false;
  ApplyDisplayMode();
  const Uint32 flags = SDL_GetWindowFlags(ModelFrame);
  EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_EQ(flags & SDL_WINDOW_BORDERLESS, 0u);
  RestoreDisplayMode();  // never changes anything when windowed
  EXPECT_EQ(SDL_GetWindowFlags(ModelFrame) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(ContextTest, DefaultsCoverTheScreenAtTheDesktopMode) {
  SDL_DisplayMode before{};
  SDL_GetDesktopDisplayMode(0, &before);
  SetDisplayDefaults();
  // SDL_WINDOW_FULLSCREEN_DESKTOP (0x1001) contains the SDL_WINDOW_FULLSCREEN bit (0x1), so the
  // whole masked value is compared; a non-zero result would also accept exclusive full screen.
  EXPECT_EQ(SDL_GetWindowFlags(ModelFrame) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  RestoreDisplayMode();
  // Leaving and entering again must both keep the desktop's size.
  ApplyDisplayMode();
  SDL_DisplayMode after{};
  SDL_GetCurrentDisplayMode(0, &after);
  EXPECT_EQ(after.w, before.w);
  EXPECT_EQ(after.h, before.h);
}

}  // namespace
