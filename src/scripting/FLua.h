// Scripting layer: the Lua host and the functions scripts may call.
// The Lua host: the one script state, the running of chunks and script files
// with their error reports, globals set before handlers run, and the route
// by which log and console lines reach the interface script's "AddLine".
//
// Nothing here lets a script error escape: compile and run failures are
// logged and the caller goes on. Script text comes only from the interface
// data; log and console lines (chat from other players among them) are only
// ever handed to "AddLine" as an argument, never run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "interface/FScriptHost.h"

struct lua_State;

// The interface's script host (interface/FScriptHost.h): the functions below,
// installed by the shell at start-up (and by tests that run real scripts).
extern const TScriptHost LuaScriptHost;

// Set once the interface has loaded; while set, log and console lines are
// handed to the script function "AddLine". Before, they are held for the
// script function "TakeHeldLines" (base/FLogs.h).
extern bool ScriptingReady;

// Clears the flag and takes the forwarder out of the log's line sink (the
// first step of start-up; tests).
void ResetScripting();
// Sets the flag and installs ForwardLine as the line sink (base/FLogs.h), so
// the log and the console reach the scripts without knowing of them.
void SetScriptingReady();

// Opens a fresh state (closing the one there is) with the libraries base,
// table, io, string, math and package, in that order, then the program's
// functions (scripting/FLuaFunctions.h). Every global of the old state is gone.
void RestartScripting();

// Closes the state; nothing when there is none (at exit).
void CloseScripting();

// Neither of the two replaces the state while a script runs (called from
// under a script function): they log this line and leave it.
inline constexpr const char* ReplaceWhileRunningText = "Error: the script state cannot be replaced while a script runs";

// The state, or null before the first RestartScripting and after CloseScripting.
lua_State* ScriptState();

// Compiles the text up to its first zero byte as a chunk named "line" and
// runs it in protected mode. A compile failure logs the compiler's message
// ([string "line"]:1: ...) and runs nothing; a run failure logs the error
// message unchanged. Level Debug; nothing when there is no state.
void RunChunk(std::string_view text);

// Logs "Loading PATH" and runs the script file (its name through DataPath):
// "Error: File `PATH` does not exist" when there is none, "Error: " and the
// message when it does not compile or fails.
void RunScriptFile(const std::string& path);

// Sets the global of that name ("event", "arg1") to the number.
void SetGlobalNumber(const std::string& name, double value);

// Hands a bare log or console line to "AddLine" with its level (base/FLogs.h
// TLineLevel) as the second argument, in protected mode. Nothing
// while the flag is clear, when there is no state, when "AddLine" is not a
// function, or while a forward is running (a line that "AddLine" itself logs
// is not forwarded again). When "AddLine" fails inside a running chunk the
// failure ends that chunk (the script function running raises it); outside
// any chunk it is logged once, without being forwarded, and the caller goes on.
void ForwardLine(const std::string& text, int level);

// ---- For the script functions (scripting/FLuaFunctions.cpp) ----------------

// Chunks and script files nest (a chunk may "RunScript" or "include" more)
// at most this deep; deeper runs are refused with a log line.
inline constexpr int ScriptNestingLimit = 32;

// Set when a run was refused for nesting too deep (logged once, as
// NestingErrorText), until the outermost chunk has ended: meanwhile every run
// is refused and "RunScript" and "include" raise NestingErrorText, so a chain
// of scripts that reaches itself unwinds instead of branching on; the chunks
// that fail on the way out are not logged again.
bool ScriptNestingOverflow();
inline constexpr const char* NestingErrorText = "Error: scripts nested too deep, not run";

// The failure of an "AddLine" forwarded from inside the running script
// function, taken once; the function raises it as its own error.
std::optional<std::string> TakeForwardFailure();

// A finalizer ("__gc", newproxy) may raise an error wherever Lua allocates.
// A script function stops the collector while its C++ objects live, so no
// such error can jump over them; the runs it makes (RunChunk, RunScriptFile,
// ForwardLine) restart it for their duration. Pauses nest. The last resume
// catches up with the collection the pause held back, and so may raise a
// finalizer's error: call it with no C++ object alive in the frame.
void PauseCollector(lua_State* L);
void ResumeCollector(lua_State* L);
