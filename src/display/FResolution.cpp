// Display layer: the display mode, the GL context and the viewport drawn on.
// Display settings and the decisions taken from them.
#include "display/FResolution.h"

SDL_Window* ModelFrame = nullptr;
TDisplaySettings DisplaySettings;
TViewportSize ViewportSize;

TWindowMode WindowModeFor(const TDisplaySettings& s) {
  if (!s.FullScreen) return TWindowMode::Normal;
  return s.KeepDesktopResolution ? TWindowMode::BorderlessDesktop : TWindowMode::SwitchedMode;
}

bool RestoresDesktopMode(const TDisplaySettings& s) { return WindowModeFor(s) == TWindowMode::SwitchedMode; }
