// A hidden window with the game's rendering context, for tests that need real
// OpenGL (run under Xvfb). Sets ModelFrame and ViewportSize like the shell does.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/FGlWindow.h"
#include "app/FResolution.h"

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
  void TearDown() override {
    ReleaseRenderingContext();
    if (ModelFrame) SDL_DestroyWindow(ModelFrame);
    ModelFrame = nullptr;
    SDL_Quit();
  }
};
