// Shared by the scripting tests: a log in a temporary working directory, a
// fresh script state and registry, a stand-in game behind ScriptWorld, and
// helpers to read globals and the log's messages.
#pragma once
#include <gtest/gtest.h>

#include <lua.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FLogs.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"
#include "scripting/FScriptWorld.h"
#include "support/TempDir.h"

// What the script functions see of the game, and what they did to it.
struct TFakeGame {
  static inline std::vector<TScriptUnit> Units;
  static inline std::vector<int32_t> Selection;  // unit ids
  static inline int32_t Fps = 0;
  static inline int32_t PlayerId = 0;
  static inline bool ControlDown = false;
  static inline std::string Clipboard;
  static inline std::string Warning;
  static inline std::vector<std::string> Calls;  // "chat:TEXT", "server:A,B"
  static inline bool ThrowOnSend = false;
  // Every WarningText a new 1000-byte text: each "GetWarning" makes garbage.
  static inline bool FreshWarnings = false;
  static inline int WarningCount = 0;

  static void Reset() {
    Units.clear();
    Selection.clear();
    Fps = PlayerId = 0;
    ControlDown = false;
    Clipboard.clear();
    Warning.clear();
    Calls.clear();
    ThrowOnSend = false;
    FreshWarnings = false;
    WarningCount = 0;
  }

  static const TScriptWorld World;
};

inline const TScriptWorld TFakeGame::World{
    .FindUnit = [](int32_t id) -> std::optional<TScriptUnit> {
      for (const TScriptUnit& u : Units)
        if (u.Id == id) return u;
      return std::nullopt;
    },
    .SelectionCount = [] { return static_cast<int32_t>(Selection.size()); },
    .SelectedUnitId = [](int32_t position) -> std::optional<int32_t> {
      if (position < 0 || static_cast<size_t>(position) >= Selection.size()) return std::nullopt;
      return Selection[static_cast<size_t>(position)];
    },
    .Fps = [] { return Fps; },
    .PlayerId = [] { return PlayerId; },
    .SendChat =
        [](const std::string& text) {
          if (ThrowOnSend) throw std::runtime_error("send failed");
          Calls.push_back("chat:" + text);
        },
    .SetServer = [](const std::string& server,
                    const std::string& own) { Calls.push_back("server:" + server + "," + own); },
    .ControlDown = [] { return ControlDown; },
    .ClipboardText = [] { return Clipboard; },
    .WarningText = [] { return FreshWarnings ? std::string(1000, 'w') + std::to_string(++WarningCount) : Warning; },
    .AbilityName = [](int32_t id) -> std::optional<std::string> {
      if (id == 1) return "Speed";
      return std::nullopt;
    },
};

// The messages of Logs/log.txt, without time stamps and level words.
inline std::vector<std::string> LogMessages() {
  const std::string bytes = ReadFileBytes(LogFileName);
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) out.push_back(line.substr(colon + 2));
    start = end + 2;
  }
  return out;
}

// A global of the script state as "type value" ("number 12", "string a",
// "boolean true", "nil").
inline std::string Global(const char* name) {
  lua_State* L = ScriptState();
  if (!L) return "no state";
  lua_getglobal(L, name);
  std::string out = luaL_typename(L, -1);
  if (lua_isstring(L, -1)) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    out += " " + std::string(s, n);
  } else if (lua_isboolean(L, -1)) {
    out += lua_toboolean(L, -1) ? " true" : " false";
  }
  lua_pop(L, 1);
  return out;
}

class ScriptTest : public ::testing::Test {
 protected:
  TempWorkDir dir;

  void SetUp() override {
    OpenLog();
    ResetScripting();
    LineSink = nullptr;
    ResetInterface();
    TFakeGame::Reset();
    ScriptWorld = TFakeGame::World;
    ScriptHost = LuaScriptHost;
    RestartScripting();
  }
  void TearDown() override {
    CloseScripting();
    ResetScripting();
    LineSink = nullptr;
    ScriptWorld = GameScriptWorld;
    ScriptHost = NoScriptHost;
  }

  // The messages logged since the last call.
  std::vector<std::string> NewLogMessages() {
    std::vector<std::string> all = LogMessages();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
  }

  // An "AddLine" that keeps every line it gets in the global table "lines".
  static void RecordLines() { RunChunk("lines = {} function AddLine(t) table.insert(lines, t) end"); }
  // The lines "AddLine" got, in order.
  static std::vector<std::string> RecordedLines() {
    std::vector<std::string> out;
    lua_State* L = ScriptState();
    lua_getglobal(L, "lines");
    for (int i = 1; lua_istable(L, -1); ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      out.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
  }

 private:
  size_t seen = 0;
};
