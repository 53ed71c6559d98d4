// Scripting layer: the Lua host and the functions scripts may call.
// The functions the program offers to interface scripts, registered as
// globals of the script state. They reach the game only through ScriptWorld
// (scripting/FScriptWorld.h) and the interface elements only through the
// look-ups by name (interface/FInterfaceUtils.h).
//
// Arguments are read by position; a missing one reads as nil. A text argument
// that is not a string or a number reads as empty text; a unit id or position
// that is not a number reads as 0, and is rounded to the nearest integer
// (halves to even); one that is not finite or leaves 32 bits names nothing.
// A C++ exception in a function becomes a Lua error of the calling chunk.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "scripting/FScriptWorld.h"

struct lua_State;

struct TLuaFunction {
  const char* Name;
  int (*Function)(lua_State* L);
};

// In registration order: the 27 functions of the script interface, then the
// program's extras: "GetText" (a font string's text: entry 23 registers the
// same getter under "GetPath", which entry 25 replaces), "GetWarning" (the
// warning text), "GetAbilityName" (an ability's name by its id),
// "GetOrderName" (the word for an order code), "TakeHeldLines" (the lines
// no "AddLine" has had, base/FLogs.h), "HoldKeyboard" (while held, keys type
// text only: the game's key commands wait), "TakeScrollSteps" (Page Up and
// Page Down pressed since last asked), "GetTextWidth" (a text's drawn
// width in interface units) and "GetConsoleLines" (the console's stored
// lines, for an interface that starts again). A later entry of the same name
// replaces an earlier one; "print" replaces the standard library's.
// docs/interface.md documents every one for mod authors.
extern const std::array<TLuaFunction, 36> LuaFunctions;

// Stores every entry of LuaFunctions as a global, in order. Raises Lua
// errors (memory only): call it in protected mode.
void RegisterLuaFunctions(lua_State* L);

// The unit scripts name by id: id rounded, halves to even, then the first
// unit with that id. When none has it (or the id is not finite or leaves 32
// bits) logs "Error: Unit `ID` does not exist" and gives nothing.
std::optional<TScriptUnit> FindUnit(double id);

// The order code scripts see for an order kind (the top bit of the byte ignored).
int32_t OrderCode(uint8_t kind);
// The word for an order code (1 "Moving", 2 "Idle", 3 "Holding", 4
// "Attacking", 5 "Building", 6 "Casting"); empty for any other code.
std::string OrderName(int32_t code);
