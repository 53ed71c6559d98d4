// Lua host.
#include "scripting/FLua.h"

#include "app/FLogs.h"

bool ScriptingReady = false;

void ResetScripting() {
  ScriptingReady = false;
  if (LineSink == ForwardLine) LineSink = nullptr;
}

void SetScriptingReady() {
  ScriptingReady = true;
  LineSink = ForwardLine;
}

void ForwardLine(const std::string& text) {
  if (!ScriptingReady) return;
  // No script state exists yet: nothing to call.
}

void CloseScripting() {}
