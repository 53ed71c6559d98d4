// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// The headless answers and the termination flag.
#include "base/FPlatform.h"

#include <cstdio>

namespace {

bool NoKeyDown(int) { return false; }
std::string NoClipboard() { return {}; }
void NoMessageBox(const std::string&) {}

bool Terminating = false;

}  // namespace

const TPlatform HeadlessPlatform{.KeyDown = NoKeyDown, .ClipboardText = NoClipboard, .ShowMessage = NoMessageBox};
TPlatform Platform = HeadlessPlatform;

void RequestTermination() { Terminating = true; }
bool TerminationRequested() { return Terminating; }
void ResetTermination() { Terminating = false; }

void ShowErrorBox(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", ApplicationTitle, text.c_str());
  std::fflush(stderr);
  Platform.ShowMessage(text);
}
