// Scripting layer: the Lua host and the functions scripts may call.
// Lua host.
//
// Debian's Lua 5.1 is C: its errors are longjmps. Every call into the state
// made from a C++ frame is protected (lua_pcall, lua_cpcall, luaL_loadbuffer),
// and the C functions run under lua_cpcall hold no C++ objects, so no error
// ever jumps over a live destructor.
#include "scripting/FLua.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/FLogs.h"
#include "base/FUtils.h"
#include "scripting/FLuaFunctions.h"

bool ScriptingReady = false;

namespace {

struct StateCloser {
  void operator()(lua_State* L) const { lua_close(L); }
};

// The host's state: what a running script can cause (nested runs, a line
// logged from "AddLine", a finalizer under a script function) and the state
// itself.
struct THost {
  std::unique_ptr<lua_State, StateCloser> State;
  // Lua entries now running from C++ (chunks, script files, a forward).
  int RunDepth = 0;
  bool NestingOverflow = false;
  // A forward is running: lines logged meanwhile are not forwarded.
  bool Forwarding = false;
  std::optional<std::string> ForwardFailure;
  // Script functions now running that stopped the collector, and the state's
  // size when the first of them did.
  int CollectorPauses = 0;
  int KilobytesAtPause = 0;
  // Compiled handler chunks kept in the state's cache (RunCachedChunk).
  size_t ChunkCacheSize = 0;
};
THost Host;

// Counts one Lua entry; the outermost one's end clears what the nesting left.
// The run has the collector running, whatever the function around it paused.
struct RunScope {
  int pausesAround = Host.CollectorPauses;
  int kilobytesAround = Host.KilobytesAtPause;
  RunScope() {
    ++Host.RunDepth;
    if (pausesAround > 0) {
      Host.CollectorPauses = 0;
      lua_gc(Host.State.get(), LUA_GCRESTART, 0);
    }
  }
  ~RunScope() {
    if (pausesAround > 0) {
      lua_gc(Host.State.get(), LUA_GCSTOP, 0);
      Host.CollectorPauses = pausesAround;
      Host.KilobytesAtPause = kilobytesAround;
    }
    if (--Host.RunDepth == 0) {
      Host.NestingOverflow = false;
      Host.ForwardFailure.reset();
    }
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

// Refuses a run past the nesting limit (once logged; later ones quietly).
bool NestingAllowed() {
  if (Host.RunDepth < ScriptNestingLimit && !Host.NestingOverflow) return true;
  if (!Host.NestingOverflow) {
    Host.NestingOverflow = true;
    ReportError(NestingErrorText);
  }
  return false;
}

// The error value on top of the stack as text, popped. An error value need
// not be a string (error({}), error()): say what it is instead. Numbers are
// formatted here: converting them in the state allocates, which may run a
// collector step outside protection.
std::string PopErrorText(lua_State* L) {
  std::string text;
  if (lua_type(L, -1) == LUA_TSTRING) {
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    text.assign(s, n);
  } else if (lua_type(L, -1) == LUA_TNUMBER) {
    char buf[LUAI_MAXNUMBER2STR];
    std::snprintf(buf, sizeof buf, LUA_NUMBER_FMT, lua_tonumber(L, -1));
    text = buf;
  } else {
    text = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
  }
  lua_pop(L, 1);
  return text;
}

// Runs under lua_cpcall: the libraries in order, then the program's functions.
int OpenLibraries(lua_State* L) {
  static const luaL_Reg libs[] = {
      {"", luaopen_base},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_IOLIBNAME, luaopen_io},
      {LUA_STRLIBNAME, luaopen_string},
      {LUA_MATHLIBNAME, luaopen_math},
      {LUA_LOADLIBNAME, luaopen_package},
  };
  // Lua 5.1's openers must be called as Lua functions (the io library needs
  // its own environment).
  for (const luaL_Reg& lib : libs) {
    lua_pushcfunction(L, lib.func);
    lua_pushstring(L, lib.name);
    lua_call(L, 1, 0);
  }
  RegisterLuaFunctions(L);
  return 0;
}

struct TGlobalNumber {
  const char* Name;
  lua_Number Value;
};

// Under lua_cpcall: the globals table may carry metamethods set by a script.
int StoreGlobalNumber(lua_State* L) {
  const auto* g = static_cast<const TGlobalNumber*>(lua_touserdata(L, 1));
  lua_pushnumber(L, g->Value);
  lua_setglobal(L, g->Name);
  return 0;
}

struct TLine {
  const char* Text;
  size_t Size;
  int Level;
};

// Under lua_cpcall: fetching "AddLine" may run a metamethod, calling it may fail.
int CallAddLine(lua_State* L) {
  const auto* line = static_cast<const TLine*>(lua_touserdata(L, 1));
  lua_getglobal(L, "AddLine");
  if (!lua_isfunction(L, -1)) return 0;
  lua_pushlstring(L, line->Text, line->Size);
  lua_pushnumber(L, line->Level);
  lua_call(L, 2, 0);
  return 0;
}

// Compiled handler chunks by their text: the same "OnUpdate" runs every
// frame, and compiling it anew each time is most of its cost. Nothing
// observable changes: a failed compile is not kept (its message is logged
// again on every run), and a kept chunk gets the globals as its environment
// before each run, whatever it did to its own. Long texts (a script building
// code) are not kept, and the cache starts over when full.
constexpr size_t ChunkCacheLimit = 256;
constexpr size_t ChunkCacheTextLimit = 4096;
char ChunkCacheKey;  // its address keys the cache table in the registry

struct TChunkRun {
  const char* Text;
  size_t Size;
  std::string* Failure;
};

// Under lua_cpcall: fetch or compile the chunk, then run it protected.
// No C++ object with a destructor lives in this frame across a Lua call.
int RunCachedChunk(lua_State* L) {
  auto* run = static_cast<TChunkRun*>(lua_touserdata(L, 1));
  const bool cacheable = run->Size <= ChunkCacheTextLimit;
  if (cacheable) {
    lua_pushlightuserdata(L, &ChunkCacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1) || Host.ChunkCacheSize >= ChunkCacheLimit) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlightuserdata(L, &ChunkCacheKey);
      lua_pushvalue(L, -2);
      lua_rawset(L, LUA_REGISTRYINDEX);
      Host.ChunkCacheSize = 0;
    }
    lua_pushlstring(L, run->Text, run->Size);
    lua_rawget(L, -2);  // cache, chunk or nil
  }
  if (!cacheable || !lua_isfunction(L, -1)) {
    if (cacheable) lua_pop(L, 1);
    if (luaL_loadbuffer(L, run->Text, run->Size, "line") != 0) {
      *run->Failure = PopErrorText(L);
      return 0;
    }
    if (cacheable) {
      lua_pushlstring(L, run->Text, run->Size);
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
      ++Host.ChunkCacheSize;
    }
  }
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfenv(L, -2);
  if (lua_pcall(L, 0, 0, 0) != 0) *run->Failure = PopErrorText(L);
  return 0;
}

}  // namespace

void ResetScripting() {
  ScriptingReady = false;
  if (LineSink == ForwardLine) LineSink = nullptr;
}

void SetScriptingReady() {
  ScriptingReady = true;
  LineSink = ForwardLine;
}

lua_State* ScriptState() { return Host.State.get(); }

void RestartScripting() {
  // The running chunk's frames live in the state.
  if (Host.RunDepth > 0) {
    ReportError(ReplaceWhileRunningText);
    return;
  }
  Host = THost{};
  Host.State.reset(luaL_newstate());
  if (!Host.State) {
    ReportError("Error: cannot create the script state (out of memory)");
    return;
  }
  if (lua_cpcall(Host.State.get(), OpenLibraries, nullptr) != 0) {
    const std::string message = PopErrorText(Host.State.get());
    Host.State.reset();
    ReportError("Error: cannot open the script libraries: " + message);
  }
}

void CloseScripting() {
  if (Host.RunDepth > 0) {
    ReportError(ReplaceWhileRunningText);
    return;
  }
  Host.State.reset();
}

void RunChunk(std::string_view text) {
  lua_State* L = Host.State.get();
  if (!L || !NestingAllowed()) return;
  std::string failure;
  bool refusedChain = false;
  {
    RunScope scope;
    TChunkRun run{text.data(), std::min(text.size(), text.find('\0')), &failure};
    if (lua_cpcall(L, RunCachedChunk, &run) != 0) failure = PopErrorText(L);  // out of memory
    refusedChain = Host.NestingOverflow;
  }
  // Logged after the run has ended, so an "AddLine" that fails on this line
  // is outside the chunk unless an enclosing one still runs. A chain refused
  // for its depth was reported once; its levels failing in turn are not.
  if (!failure.empty() && !refusedChain) ReportError(failure);
}

void RunScriptFile(const std::string& path) {
  lua_State* L = Host.State.get();
  if (!L) return;
  WriteLog("Loading " + path, 0);
  const std::string file = DataPath(path);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    ReportError("Error: File `" + path + "` does not exist");
    return;
  }
  if (!NestingAllowed()) return;
  std::string failure;
  bool refusedChain = false;
  {
    RunScope scope;
    std::error_code why;
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, &why);
    if (!bytes) {
      failure = "cannot read " + path + ": " + why.message();
    } else {
      // As Lua's own file loader: a first line starting with '#' (#!/usr/bin/lua)
      // is skipped, its line break kept so line numbers stay right.
      std::string_view source(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (source.starts_with('#')) source.remove_prefix(std::min(source.size(), source.find('\n')));
      if (luaL_loadbuffer(L, source.data(), source.size(), ("@" + path).c_str()) != 0)
        failure = PopErrorText(L);
      else if (lua_pcall(L, 0, 0, 0) != 0)
        failure = PopErrorText(L);
    }
    refusedChain = Host.NestingOverflow;
  }
  if (!failure.empty() && !refusedChain) ReportError("Error: " + failure);
}

void SetGlobalNumber(const std::string& name, double value) {
  lua_State* L = Host.State.get();
  if (!L) return;
  TGlobalNumber g{name.c_str(), value};
  if (lua_cpcall(L, StoreGlobalNumber, &g) != 0) ReportError(PopErrorText(L));
}

void ForwardLine(const std::string& text, int level) {
  lua_State* L = Host.State.get();
  if (!ScriptingReady || !L || Host.Forwarding || Host.ForwardFailure) return;
  Host.Forwarding = true;
  // Cleared only on the way out, so the failure report below is not
  // forwarded into the "AddLine" that just failed.
  struct ForwardScope {
    ~ForwardScope() { Host.Forwarding = false; }
  } forwardScope;
  const bool insideChunk = Host.RunDepth > 0;
  std::string failure;
  {
    RunScope scope;
    TLine line{text.data(), text.size(), level};
    if (lua_cpcall(L, CallAddLine, &line) == 0) return;
    failure = PopErrorText(L);
  }
  if (insideChunk)
    Host.ForwardFailure = std::move(failure);
  else
    ReportError("Error: AddLine failed: " + failure);
}

bool ScriptNestingOverflow() { return Host.NestingOverflow; }

void PauseCollector(lua_State* L) {
  if (Host.CollectorPauses++ > 0) return;
  Host.KilobytesAtPause = lua_gc(L, LUA_GCCOUNT, 0);
  lua_gc(L, LUA_GCSTOP, 0);
}

void ResumeCollector(lua_State* L) {
  if (--Host.CollectorPauses > 0) return;
  lua_gc(L, LUA_GCRESTART, 0);
  // Catch up with what the pause allocated, or a loop that only calls script
  // functions would never collect. May raise (a finalizer): the caller holds
  // no C++ objects here.
  const int grown = lua_gc(L, LUA_GCCOUNT, 0) - Host.KilobytesAtPause;
  if (grown > 0) lua_gc(L, LUA_GCSTEP, grown);
}

const TScriptHost LuaScriptHost{
    .Restart = RestartScripting,
    .SetReady = SetScriptingReady,
    .RunChunk = RunChunk,
    .RunFile = RunScriptFile,
    .SetGlobalNumber = SetGlobalNumber,
};

std::optional<std::string> TakeForwardFailure() {
  std::optional<std::string> failure = std::move(Host.ForwardFailure);
  Host.ForwardFailure.reset();
  return failure;
}
