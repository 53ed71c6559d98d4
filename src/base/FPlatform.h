// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// What the game asks of the window system: key state, clipboard, message box,
// and the end of the frame loop.
//
// Headless: until the shell installs the real answers at start-up, the game
// sees a machine without a window (no key down, an empty clipboard, errors on
// stderr only). Tests install their own (a fake key table, say).
#pragma once
#include <exception>
#include <string>

inline constexpr const char* ApplicationTitle = "Zabu";

struct TPlatform {
  // Up/down state of a virtual key (codes in FKeyState.h), as the window
  // system last pumped it from the event queue.
  bool (*KeyDown)(int vk);
  // The text on the system clipboard; empty when there is none.
  std::string (*ClipboardText)();
  // A modal message box titled "Zabu" showing the text.
  void (*ShowMessage)(const std::string& text);
};

extern const TPlatform HeadlessPlatform;
// What the game uses; HeadlessPlatform until the shell installs its own.
extern TPlatform Platform;

// The frame loop ends after the current event.
void RequestTermination();
bool TerminationRequested();
// Clears the request (a new run of the loop; tests).
void ResetTermination();

// Writes "Zabu: text" to stderr, then shows the message box. stderr keeps the
// error where the box cannot be shown (no window system fonts, no display).
void ShowErrorBox(const std::string& text);

// Runs an action and shows any error that escapes it in the message box.
// Returns false when an error was shown.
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
