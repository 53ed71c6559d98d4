// Scripting layer: the Lua host and the functions scripts may call.
// The script functions.
//
// Each function is a plain C++ body called through Guarded, which catches
// every C++ exception and raises it as a Lua error only after the body's
// objects are destroyed: Lua's errors are longjmps and must not cross a live
// destructor, and C++ exceptions must not cross Lua's C frames. A body calls
// only the Lua API functions that cannot raise (apart from running out of
// memory; the collector, whose finalizers could raise, is stopped meanwhile)
// and runs nested scripts through the protected host calls.
#include "scripting/FLuaFunctions.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "base/FConsole.h"
#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"

namespace {

// ---- Arguments and results --------------------------------------------------

std::string ArgText(lua_State* L, int index) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return s ? std::string(s, n) : std::string();
}

// Not a number (nor a numeric string): 0.
double ArgNumber(lua_State* L, int index) { return lua_tonumber(L, index); }

// The nearest integer, halves to even; nothing when not finite or outside 32 bits.
std::optional<int32_t> RoundedInt32(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(r);
}

void PushText(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// A number argument as the error messages write it: the rounded integer when
// it has one, else the value itself.
std::string NumberText(double v) {
  if (const std::optional<int32_t> r = RoundedInt32(v)) return std::to_string(*r);
  if (std::isnan(v)) return "nan";  // printf may spell it -nan
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

// ---- Error passing ----------------------------------------------------------

using TBody = int (*)(lua_State*);

// Runs the body; false with the error message on the stack when it threw or
// when a line it logged made "AddLine" fail.
bool RunBody(lua_State* L, TBody body, int& results) {
  try {
    results = body(L);
    if (std::optional<std::string> failure = TakeForwardFailure()) {
      PushText(L, *failure);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  } catch (...) {
    lua_pushliteral(L, "unknown error");
  }
  return false;
}

// No C++ object lives in this frame when lua_error jumps out of it.
template <TBody Body>
int Guarded(lua_State* L) {
  int results = 0;
  PauseCollector(L);
  const bool ok = RunBody(L, Body, results);
  ResumeCollector(L);
  if (ok) return results;
  return lua_error(L);
}

// ---- The functions ----------------------------------------------------------

int Print(lua_State* L) {
  WriteLog(ArgText(L, 1), 0);
  return 0;
}

int RunScript(lua_State* L) {
  RunChunk(ArgText(L, 1));
  if (ScriptNestingOverflow()) throw std::runtime_error(NestingErrorText);
  return 0;
}

int Include(lua_State* L) {
  RunScriptFile(ArgText(L, 1));
  if (ScriptNestingOverflow()) throw std::runtime_error(NestingErrorText);
  return 0;
}

int SendChatMessage(lua_State* L) {
  ScriptWorld.SendChat(ArgText(L, 1));
  return 0;
}

int SetServer(lua_State* L) {
  ScriptWorld.SetServer(ArgText(L, 1), ArgText(L, 2));
  return 0;
}

int GetFPS(lua_State* L) {
  lua_pushnumber(L, ScriptWorld.Fps());
  return 1;
}

int GetClipBoard(lua_State* L) {
  PushText(L, ScriptWorld.ClipboardText());
  return 1;
}

int GetControlState(lua_State* L) {
  lua_pushboolean(L, ScriptWorld.ControlDown());
  return 1;
}

int GetNbUnitSelect(lua_State* L) {
  lua_pushnumber(L, ScriptWorld.SelectionCount());
  return 1;
}

// A number read from the unit named by argument 1, or notFound.
template <double (*Field)(const TScriptUnit&), int NotFound>
int UnitNumber(lua_State* L) {
  const std::optional<TScriptUnit> u = FindUnit(ArgNumber(L, 1));
  lua_pushnumber(L, u ? Field(*u) : NotFound);
  return 1;
}

double RoundedHP(const TScriptUnit& u) { return std::nearbyint(u.HP); }
double RoundedMP(const TScriptUnit& u) { return std::nearbyint(u.MP); }
double MaxHP(const TScriptUnit& u) { return u.MaxHP; }
double MaxMP(const TScriptUnit& u) { return u.MaxMP; }
double Defense(const TScriptUnit& u) { return u.Defense; }
double Damage(const TScriptUnit& u) { return u.Damage; }
double Order(const TScriptUnit& u) { return OrderCode(u.OrderKind); }
double EffectsCount(const TScriptUnit& u) { return static_cast<double>(u.EffectAbilityIds.size()); }

int GetUnitNamebyID(lua_State* L) {
  const std::optional<TScriptUnit> u = FindUnit(ArgNumber(L, 1));
  PushText(L, u ? u->TypeName : std::string());
  return 1;
}

int GetUnitSelectedID(lua_State* L) {
  std::optional<int32_t> id;
  if (const std::optional<int32_t> position = RoundedInt32(ArgNumber(L, 1))) id = ScriptWorld.SelectedUnitId(*position);
  lua_pushnumber(L, id ? *id : -1);
  return 1;
}

int GetPlayerID(lua_State* L) {
  lua_pushnumber(L, ScriptWorld.PlayerId());
  return 1;
}

int GetUnitEffectID(lua_State* L) {
  const std::optional<TScriptUnit> u = FindUnit(ArgNumber(L, 1));
  if (!u) return 0;
  const std::optional<int32_t> position = RoundedInt32(ArgNumber(L, 2));
  const bool inside = position && *position >= 0 && static_cast<size_t>(*position) < u->EffectAbilityIds.size();
  lua_pushnumber(L, inside ? u->EffectAbilityIds[static_cast<size_t>(*position)] : -1);
  return 1;
}

int SetText(lua_State* L) {
  if (const std::optional<int32_t> i = FindFontString(ArgText(L, 1))) FontStringTable[*i]->text = ArgText(L, 2);
  return 0;
}

int GetText(lua_State* L) {
  const std::optional<int32_t> i = FindFontString(ArgText(L, 1));
  PushText(L, i ? FontStringTable[*i]->text : std::string());
  return 1;
}

int SetPath(lua_State* L) {
  if (const std::optional<int32_t> i = FindTexture(ArgText(L, 1))) TextureTable[*i]->path = ArgText(L, 2);
  return 0;
}

int GetPath(lua_State* L) {
  const std::optional<int32_t> i = FindTexture(ArgText(L, 1));
  PushText(L, i ? TextureTable[*i]->path : std::string());
  return 1;
}

int SetVisible(lua_State* L) {
  if (const std::optional<int32_t> i = FindFrame(ArgText(L, 1))) FrameTable[*i]->hidden = !lua_toboolean(L, 2);
  return 0;
}

int IsVisible(lua_State* L) {
  const std::optional<int32_t> i = FindFrame(ArgText(L, 1));
  lua_pushboolean(L, i && !FrameTable[*i]->hidden);
  return 1;
}

int GetWarning(lua_State* L) {
  PushText(L, ScriptWorld.WarningText());
  return 1;
}

int GetAbilityName(lua_State* L) {
  const double id = ArgNumber(L, 1);
  std::optional<std::string> name;
  if (const std::optional<int32_t> rounded = RoundedInt32(id)) name = ScriptWorld.AbilityName(*rounded);
  if (!name) ReportError("Error: Ability `" + NumberText(id) + "` does not exist");
  PushText(L, name.value_or(std::string()));
  return 1;
}

int GetOrderName(lua_State* L) {
  const std::optional<int32_t> code = RoundedInt32(ArgNumber(L, 1));
  PushText(L, code ? OrderName(*code) : std::string());
  return 1;
}

// A table of { text = ..., level = ... } per line, oldest first.
void PushLines(lua_State* L, const std::vector<THeldLine>& lines) {
  lua_createtable(L, static_cast<int>(lines.size()), 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    lua_createtable(L, 0, 2);
    PushText(L, lines[i].Text);
    lua_setfield(L, -2, "text");
    lua_pushnumber(L, lines[i].Level);
    lua_setfield(L, -2, "level");
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

int TakeHeldLinesFunction(lua_State* L) {
  PushLines(L, TakeHeldLines());
  return 1;
}

int GetConsoleLines(lua_State* L) {
  PushLines(L, StoredConsoleLines());
  return 1;
}

int HoldKeyboard(lua_State* L) {
  InterfaceHoldsKeyboard = lua_toboolean(L, 1) != 0;
  return 0;
}

int TakeScrollStepsFunction(lua_State* L) {
  lua_pushnumber(L, TakeScrollSteps());
  return 1;
}

int GetTextWidth(lua_State* L) {
  lua_pushnumber(L, DrawnTextWidth(ArgText(L, 1)));
  return 1;
}

}  // namespace

const std::array<TLuaFunction, 36> LuaFunctions = {{
    {"print", Guarded<Print>},
    {"RunScript", Guarded<RunScript>},
    {"include", Guarded<Include>},
    {"SendChatMessage", Guarded<SendChatMessage>},
    {"SetServer", Guarded<SetServer>},
    {"GetFPS", Guarded<GetFPS>},
    {"GetClipBoard", Guarded<GetClipBoard>},
    {"GetControlState", Guarded<GetControlState>},
    {"GetNbUnitSelect", Guarded<GetNbUnitSelect>},
    {"GetHP", Guarded<UnitNumber<RoundedHP, -1>>},
    {"GetMP", Guarded<UnitNumber<RoundedMP, -1>>},
    {"GetMaxHP", Guarded<UnitNumber<MaxHP, -1>>},
    {"GetMaxMP", Guarded<UnitNumber<MaxMP, -1>>},
    {"GetUnitNamebyID", Guarded<GetUnitNamebyID>},
    {"GetUnitSelectedID", Guarded<GetUnitSelectedID>},
    {"GetPlayerID", Guarded<GetPlayerID>},
    {"GetUnitDefensebyID", Guarded<UnitNumber<Defense, -1>>},
    {"GetUnitDamagebyID", Guarded<UnitNumber<Damage, -1>>},
    {"GetUnitOrderbyID", Guarded<UnitNumber<Order, 0>>},
    {"GetUnitEffectsCountbyID", Guarded<UnitNumber<EffectsCount, -1>>},
    {"GetUnitEffectID", Guarded<GetUnitEffectID>},
    {"SetText", Guarded<SetText>},
    {"GetPath", Guarded<GetText>},  // replaced by entry 25 of the same name
    {"SetPath", Guarded<SetPath>},
    {"GetPath", Guarded<GetPath>},
    {"SetVisible", Guarded<SetVisible>},
    {"IsVisible", Guarded<IsVisible>},
    {"GetText", Guarded<GetText>},
    {"GetWarning", Guarded<GetWarning>},
    {"GetAbilityName", Guarded<GetAbilityName>},
    {"GetOrderName", Guarded<GetOrderName>},
    {"TakeHeldLines", Guarded<TakeHeldLinesFunction>},
    {"HoldKeyboard", Guarded<HoldKeyboard>},
    {"TakeScrollSteps", Guarded<TakeScrollStepsFunction>},
    {"GetTextWidth", Guarded<GetTextWidth>},
    {"GetConsoleLines", Guarded<GetConsoleLines>},
}};

void RegisterLuaFunctions(lua_State* L) {
  for (const TLuaFunction& f : LuaFunctions) lua_register(L, f.Name, f.Function);
}

std::optional<TScriptUnit> FindUnit(double id) {
  const std::optional<int32_t> rounded = RoundedInt32(id);
  std::optional<TScriptUnit> unit;
  if (rounded) unit = ScriptWorld.FindUnit(*rounded);
  if (unit) return unit;
  ReportError("Error: Unit `" + NumberText(id) + "` does not exist");
  return std::nullopt;
}

std::string OrderName(int32_t code) {
  static constexpr const char* Words[] = {"", "Moving", "Idle", "Holding", "Attacking", "Building", "Casting"};
  return code >= 1 && code < static_cast<int32_t>(std::size(Words)) ? Words[code] : "";
}

int32_t OrderCode(uint8_t kind) {
  static constexpr int32_t Codes[] = {2, 1, 4, 3, 1, 4, 5, 6};
  kind &= 0x7F;
  return kind < std::size(Codes) ? Codes[kind] : 0;
}
