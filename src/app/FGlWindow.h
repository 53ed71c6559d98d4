// App shell: program entry, main window, start-up and frame loop.
// Program entry, the main window and the frame loop.
//
// The main window is one SDL window whose whole client area is ModelFrame
// (declared in FResolution.h), the OpenGL drawing surface. Everything runs on
// one thread: window events are handled between frame-loop passes, never
// during one.
#pragma once
#include "base/FPlatform.h"

union SDL_Event;

inline constexpr const char* WindowCaption = "GlWindow";
inline constexpr int InitialClientWidth = 1075;
inline constexpr int InitialClientHeight = 507;

// Program entry: creates the window (running FormCreate), runs the message
// loop until termination, then destroys the window (running FormDestroy).
int RunApplication();

// The window system's answers (SDL key state, clipboard, message box) in
// Platform; RunApplication does it before anything else.
void InstallSdlPlatform();

void FormCreate();
void FormDestroy();
void AppIdle();
void AppActivate();
void AppDeactivate();
// Routes one window event to its handler.
void HandleWindowEvent(const SDL_Event& e);
