// A stand-in script host for the interface fuzzer: no Lua, so no script the
// input spells can loop or touch the machine. A chunk that names one of the
// words below plays a script that reaches back into the registry the way a
// script function could; chunks nest at most ScriptNestingLimit deep, as in
// the real host.
#include <memory>
#include <string>

#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"

bool ScriptingReady = false;

namespace {
int Depth = 0;
}

void ResetScripting() { ScriptingReady = false; }
void SetScriptingReady() { ScriptingReady = true; }
void RestartScripting() {}
void CloseScripting() {}
lua_State* ScriptState() { return nullptr; }
void SetGlobalNumber(const std::string&, double) {}
void ForwardLine(const std::string&) {}

void RunChunk(std::string_view text) {
  if (Depth >= ScriptNestingLimit) return;
  ++Depth;
  if (text.find("reload") != std::string_view::npos) LoadInterface();
  if (text.find("reset") != std::string_view::npos) ResetInterface();
  // Grows the frame table (so it moves) with frames no list holds.
  if (text.find("grow") != std::string_view::npos)
    for (int i = 0; i < 100 && FrameTable.size() < TableCapacity; ++i) FrameTable.push_back(std::make_unique<FrameType>());
  if (text.find("hide") != std::string_view::npos)
    for (auto& f : FrameTable) f->hidden = true;
  --Depth;
}

void RunScriptFile(const std::string& path) {
  WriteLog("Loading " + path, 0);
  RunChunk(path);  // the path stands for the script: "reset.lua" resets
}
