// Program entry, the main window and the frame loop.
//
// The main window is one SDL window whose whole client area is ModelFrame,
// the OpenGL drawing surface. Everything runs on one thread: window events
// are handled between frame-loop passes, never during one.
#pragma once
#include <string>

struct SDL_Window;
union SDL_Event;

inline constexpr const char* ApplicationTitle = "Zabu";
inline constexpr const char* WindowCaption = "GlWindow";
inline constexpr int InitialClientWidth = 1075;
inline constexpr int InitialClientHeight = 507;

// The window and its drawing surface (the same SDL window); null before
// program entry has created it and after it is destroyed.
extern SDL_Window* ModelFrame;

// Program entry: creates the window (running FormCreate), runs the message
// loop until termination, then destroys the window (running FormDestroy).
int RunApplication();

// The loop ends after the current event.
void RequestTermination();
bool TerminationRequested();

// Modal message box titled "Zabu"; the text is also written to stderr.
void ShowErrorBox(const std::string& text);

// Runs an action and shows any error that escapes it in the message box.
// Returns false when an error was shown.
template <class F>
bool Guarded(F&& action);

void FormCreate();
void FormDestroy();
void AppIdle();
void AppActivate();
void AppDeactivate();
// Routes one window event to its handler.
void HandleWindowEvent(const SDL_Event& e);

#include <exception>
template <class F>
bool Guarded(F&& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("Unknown error");
  }
  return false;
}
