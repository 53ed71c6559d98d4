// Interface layer: the interface description, its layout, drawing and events.
// What the interface needs of its script host: a fresh state, the ready flag,
// the running of handler texts and script files, and the globals handlers
// read. The loader and the event delivery reach the host through these calls
// only, so the interface includes nothing of scripting/ and runs against a
// stand-in host (tests, the fuzzing harness). A script's failure is the
// host's to log, never the caller's: only a log that cannot be written
// raises. No script function reloads or resets the interface, so a load is
// never pulled from under itself.
#pragma once
#include <string>
#include <string_view>

struct TScriptHost {
  // A fresh script state with the script functions; every global of the old
  // state is gone.
  void (*Restart)();
  // From now on log and console lines reach the script function "AddLine".
  void (*SetReady)();
  // Runs a handler's text (or any chunk).
  void (*RunChunk)(std::string_view text);
  // Runs a script file (its name through DataPath).
  void (*RunFile)(const std::string& path);
  // Sets the global of that name ("event", "arg1") to the number.
  void (*SetGlobalNumber)(const std::string& name, double value);
};

// No host: nothing runs and the flag is never set.
extern const TScriptHost NoScriptHost;
// What the interface uses; NoScriptHost until the shell installs the Lua
// host (LuaScriptHost, scripting/FLua.h).
extern TScriptHost ScriptHost;
