// Interface files with real Lua handlers: any bytes as "Interface/Interface.xml"
// (which may include itself), read into a fresh registry and script state,
// then three passes of the interface (OnUpdate, layout, measuring), key
// presses, events and forwarded lines, so handlers call the script functions
// with whatever arguments the input spells. The game behind the functions is
// a stand-in with a few units.
//
// The state is fenced so that no input can touch the machine or run away:
// io, package, require, dofile and loadfile are removed, so are the string
// library's pattern functions (a pattern can take polynomial time in C, where
// no hook reaches), every input gets an instruction budget (a count hook that
// keeps raising once it is spent, so pcall loops end too) and 64 MB of memory.
#include <fcntl.h>
#include <unistd.h>

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/FFonts.h"
#include "base/FConsole.h"
#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"
#include "scripting/FScriptWorld.h"

namespace {

std::optional<TScriptUnit> FakeUnit(int32_t id) {
  if (id < 1 || id > 3) return std::nullopt;
  TScriptUnit u;
  u.Id = id;
  u.TypeName = id == 3 ? "Altar" : "Zergling";
  u.HP = 12.5 * id;
  u.MP = 3.5;
  u.MaxHP = 100;
  u.MaxMP = 50;
  u.Defense = 1;
  u.Damage = 5;
  u.OrderKind = static_cast<uint8_t>(id * 3);
  u.EffectAbilityIds.assign(static_cast<size_t>(id - 1), 7);
  return u;
}

const TScriptWorld FakeWorld{
    .FindUnit = FakeUnit,
    .SelectionCount = [] { return int32_t{2}; },
    .SelectedUnitId = [](int32_t position) -> std::optional<int32_t> {
      if (position < 0 || position >= 2) return std::nullopt;
      return position + 1;
    },
    .Fps = [] { return int32_t{60}; },
    .PlayerId = [] { return int32_t{1}; },
    .SendChat = [](const std::string&) {},
    .SetServer = [](const std::string&, const std::string&) {},
    .ControlDown = [] { return false; },
    .ClipboardText = [] { return std::string("clip"); },
    .WarningText = [] { return std::string("Not enough mana"); },
    .AbilityName = [](int32_t id) -> std::optional<std::string> {
      if (id < 0 || id > 5) return std::nullopt;
      return "Ability" + std::to_string(id);
    },
};

constexpr int HookEvery = 100;       // instructions between two hook calls
constexpr int64_t Budget = 200'000;  // instructions per input
constexpr size_t MemoryLimit = 64u << 20;
int64_t Spent = 0;
size_t MemoryUsed = 0;

void CountHook(lua_State* L, lua_Debug*) {
  Spent += HookEvery;
  if (Spent <= Budget) return;
  // From now on every instruction raises, so the error also reaches code
  // between two pcalls (a loop around pcall) and every chunk ends.
  lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "instruction budget spent");
}

void* LimitedAlloc(void*, void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    MemoryUsed -= oldSize;
    std::free(block);
    return nullptr;
  }
  if (newSize > oldSize && MemoryUsed - oldSize + newSize > MemoryLimit) return nullptr;
  void* p = std::realloc(block, newSize);
  if (p) MemoryUsed = MemoryUsed - oldSize + newSize;
  return p;
}

void Fence(lua_State* L) {
  static const char* const removed =
      "io = nil package = nil require = nil dofile = nil loadfile = nil module = nil "
      "string.find = nil string.match = nil string.gmatch = nil string.gsub = nil";
  if (luaL_dostring(L, removed) != 0) std::abort();
}

std::string WorkDir;
int HomeDir = -1;

}  // namespace

// The script seam's globals, normally defined with the game's own table.
TScriptWorld ScriptWorld = FakeWorld;
const TScriptWorld GameScriptWorld = FakeWorld;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WorkDir = (std::filesystem::temp_directory_path() / "zabu-fuzz-scripts-XXXXXX").string();
  HomeDir = open(".", O_RDONLY | O_DIRECTORY);
  if (!mkdtemp(WorkDir.data()) || HomeDir < 0) std::abort();
  std::filesystem::create_directories(std::filesystem::path(WorkDir) / "Interface");
  // The measuring font: glyphs 32..126, 8 x 14 pixels each.
  DefaultFont.TexWidth = DefaultFont.TexHeight = 256;
  DefaultFont.StartChar = 32;
  DefaultFont.EndChar = 126;
  DefaultFont.Chars.assign(95, GlfChar{8.0f / 256, 14.0f / 256, 0, 0, 0, 0});
  ScriptHost = LuaScriptHost;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (chdir(WorkDir.c_str()) != 0) std::abort();
  OpenLog();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream f(InterfaceRootFile, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  ResetScripting();
  ResetInterface();
  RestartScripting();
  lua_State* L = ScriptState();
  if (!L) std::abort();
  Spent = 0;
  lua_sethook(L, CountHook, LUA_MASKCOUNT, HookEvery);
  // The blocks made so far came from realloc too: count them in.
  MemoryUsed = size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
  lua_setallocf(L, LimitedAlloc, nullptr);
  Fence(L);

  LoadInterfaceBuffer(InterfaceRootFile, bytes);
  SetScriptingReady();
  ConsoleAddLine("Player #1 says : RunScript('x = 1')");
  WriteLog("a log line", 0);
  TInterfaceDrawList list;
  for (int pass = 0; pass < 3; ++pass) {
    list.count = 0;
    PrepareInterfaceFrame(0, list);
    DeliverKeyPress(pass == 0 ? 13 : 65 + pass);
    DeliverEvent(1);
  }
  if (list.count > list.items.size()) std::abort();

  CloseScripting();
  if (ScriptState()) std::abort();  // a script cannot keep the state from closing
  ResetScripting();
  ResetInterface();
  if (fchdir(HomeDir) != 0) std::abort();
  return 0;
}
