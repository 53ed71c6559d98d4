// The chat console's line store.
#include "interface/FInterfaceDraw.h"

#include <algorithm>

#include "scripting/FLua.h"

std::array<std::string, ConsoleLineCount> ConsoleLines;

void ConsoleAddLine(const std::string& text) {
  std::move_backward(ConsoleLines.begin(), ConsoleLines.end() - 1, ConsoleLines.end());
  ConsoleLines[0] = text;
  ForwardLine(text);
}

void DeliverEvent(int32_t event) {
  // No interface frames exist yet, so no "OnEvent" script can run.
  (void)event;
}
