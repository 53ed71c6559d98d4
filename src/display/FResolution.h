// Display layer: the display mode, the GL context and the viewport drawn on.
// Display settings and mode decisions (headless), the display mode itself and
// the one OpenGL rendering context (FResolutionGL.cpp).
#pragma once
#include <cstdint>

struct SDL_Window;

// The main window and its drawing surface (one SDL window): what the display
// mode and the rendering context act on. The shell creates it before start-up
// and destroys it after shutdown; null outside that span.
extern SDL_Window* ModelFrame;

struct TDisplaySettings {
  bool KeepDesktopResolution = true;  // full screen keeps the desktop's mode
  bool FullScreen = true;             // borderless window covering the screen
  int32_t ScreenWidth = 1280;         // used only when the mode is switched
  int32_t ScreenHeight = 1024;
};
extern TDisplaySettings DisplaySettings;

// The drawing panel's client size in pixels, rewritten on every resize.
struct TViewportSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
extern TViewportSize ViewportSize;

// What ApplyDisplayMode makes of the window for given settings.
enum class TWindowMode {
  Normal,             // sizeable border, normal state, screen mode untouched
  BorderlessDesktop,  // no border, maximised, desktop's own mode
  SwitchedMode,       // no border, maximised, screen switched to ScreenWidth x ScreenHeight
};
TWindowMode WindowModeFor(const TDisplaySettings& s);
// Whether RestoreDisplayMode gives the desktop its own mode back.
bool RestoresDesktopMode(const TDisplaySettings& s);

// Defaults, then ApplyDisplayMode.
void SetDisplayDefaults();
void ApplyDisplayMode();
void RestoreDisplayMode();

// Asks for the pixel format; must run before the window is created.
void RequestPixelFormat();

// Double-buffered RGBA with a 24-bit depth buffer on the window, made current,
// then the default font. Raises when no context can be had (start-up stops there).
void CreateRenderingContext(SDL_Window* panel);
// The context alone, without the font (tests that bring no font file).
void MakeRenderingContext(SDL_Window* panel);
void ReleaseRenderingContext();
bool HasRenderingContext();

// The ARB multitexture entry points, looked up by name when the context is
// created (argument: a texture unit enum, GL_TEXTURE0_ARB + i).
using TGlTextureUnitProc = void (*)(unsigned int unit);
extern TGlTextureUnitProc ActiveTextureARB;
extern TGlTextureUnitProc ClientActiveTextureARB;
