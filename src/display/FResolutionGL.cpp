// Display layer: the display mode, the GL context and the viewport drawn on.
// The display mode of the main window and the OpenGL rendering context.
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "assets/FFonts.h"
#include "display/FResolution.h"

TGlTextureUnitProc ActiveTextureARB = nullptr;
TGlTextureUnitProc ClientActiveTextureARB = nullptr;

namespace {
SDL_GLContext Context = nullptr;

// The context's OpenGL version is at least major.minor.
bool GlVersionAtLeast(int major, int minor) {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int have = 0, haveMinor = 0;
  if (!version || std::sscanf(version, "%d.%d", &have, &haveMinor) != 2) return false;
  return have > major || (have == major && haveMinor >= minor);
}

// An entry point by name. Window systems hand out an address for any name,
// so the caller checks the version or extension first.
template <class F>
F GlProc(const char* name) {
  return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

// Borderless and covering the window's display. Full-screen-desktop alone is
// carried out by the window manager; placing the window ourselves first makes
// it cover the screen where there is none (Xvfb) and changes nothing where
// there is one.
void CoverDisplay(SDL_Window* w) {
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &r) == 0) {
    SDL_SetWindowBordered(w, SDL_FALSE);
    SDL_SetWindowPosition(w, r.x, r.y);
    SDL_SetWindowSize(w, r.w, r.h);
  }
  SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
}
}  // namespace

void SetDisplayDefaults() {
  DisplaySettings = TDisplaySettings{};
  ApplyDisplayMode();
}

void ApplyDisplayMode() {
  SDL_Window* w = ModelFrame;
  if (!w) return;
  const Uint32 flags = SDL_GetWindowFlags(w);
  switch (WindowModeFor(DisplaySettings)) {
    case TWindowMode::Normal:
      if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
      SDL_SetWindowBordered(w, SDL_TRUE);
      SDL_SetWindowResizable(w, SDL_TRUE);
      if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(w);
      break;
    case TWindowMode::BorderlessDesktop:
      // Only switch when the state differs: re-applying on every focus change
      // would make some window systems bounce the focus.
      if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP) CoverDisplay(w);
      break;
    case TWindowMode::SwitchedMode: {
      SDL_DisplayMode mode{};
      mode.format = SDL_PIXELFORMAT_RGB888;  // 32 bits per pixel
      mode.w = DisplaySettings.ScreenWidth;
      mode.h = DisplaySettings.ScreenHeight;
      mode.refresh_rate = 0;  // left to the system
      // A refused switch is ignored: the window stays borderless and maximised.
      if (SDL_SetWindowDisplayMode(w, &mode) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
        CoverDisplay(w);
      }
      break;
    }
  }
}

void RestoreDisplayMode() {
  SDL_Window* w = ModelFrame;
  if (!w || !RestoresDesktopMode(DisplaySettings)) return;
  // Leaving exclusive full screen hands the desktop its own mode back.
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
}

void MakeRenderingContext(SDL_Window* panel) {
  if (Context) ReleaseRenderingContext();
  // The pixel format (double buffer, RGBA 8 bits each, depth 24) was asked for
  // when the window was created: on X11 it is fixed by the window's visual.
  Context = SDL_GL_CreateContext(panel);
  if (!Context) throw std::runtime_error(std::string("Cannot create the OpenGL context : ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(panel, Context) != 0) {
    const std::string why = SDL_GetError();
    ReleaseRenderingContext();
    throw std::runtime_error("Cannot make the OpenGL context current : " + why);
  }
  int depth = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  if (depth < 16) {
    ReleaseRenderingContext();
    throw std::runtime_error("No OpenGL pixel format with a depth buffer is available");
  }
  ActiveTextureARB = reinterpret_cast<TGlTextureUnitProc>(SDL_GL_GetProcAddress("glActiveTextureARB"));
  ClientActiveTextureARB = reinterpret_cast<TGlTextureUnitProc>(SDL_GL_GetProcAddress("glClientActiveTextureARB"));
  if (!ActiveTextureARB || !ClientActiveTextureARB) {
    ReleaseRenderingContext();
    throw std::runtime_error("OpenGL without the ARB multitexture extension");
  }
  // The text cache's images: without these, texts are drawn pass by pass.
  if ((GlVersionAtLeast(3, 0) || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) && GlVersionAtLeast(1, 4))
    SetTextCacheGl({
        .GenFramebuffers = GlProc<decltype(TTextCacheGl::GenFramebuffers)>("glGenFramebuffers"),
        .BindFramebuffer = GlProc<decltype(TTextCacheGl::BindFramebuffer)>("glBindFramebuffer"),
        .FramebufferTexture2D = GlProc<decltype(TTextCacheGl::FramebufferTexture2D)>("glFramebufferTexture2D"),
        .CheckFramebufferStatus = GlProc<decltype(TTextCacheGl::CheckFramebufferStatus)>("glCheckFramebufferStatus"),
        .BlendFuncSeparate = GlProc<decltype(TTextCacheGl::BlendFuncSeparate)>("glBlendFuncSeparate"),
    });
  else
    SetTextCacheGl({});
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
}

void CreateRenderingContext(SDL_Window* panel) {
  MakeRenderingContext(panel);
  LoadDefaultFont();  // "Fonts/Thorndale14.glf", the interface's measuring font
}

void ReleaseRenderingContext() {
  if (!Context) return;
  SDL_GL_MakeCurrent(ModelFrame, nullptr);
  SDL_GL_DeleteContext(Context);
  Context = nullptr;
}

bool HasRenderingContext() { return Context != nullptr; }

// Window attributes that must be set before the window is created.
void RequestPixelFormat() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}
