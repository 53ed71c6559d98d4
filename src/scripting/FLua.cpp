// Lua host.
#include "scripting/FLua.h"

bool ScriptingReady = false;

void ForwardLine(const std::string& text) {
  if (!ScriptingReady) return;
  // No script state exists yet: nothing to call.
}

void CloseScripting() {}
