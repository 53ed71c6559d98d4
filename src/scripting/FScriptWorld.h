// Scripting layer: the Lua host and the functions scripts may call.
// What the script functions reach of the rest of the game: units by id, the
// selection, the frame rate, the player number, chat and joining, the Ctrl
// key and the clipboard. The Lua API goes through these calls only, so the
// scripting layer runs against a stand-in game in tests and stays free of
// the window system.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A unit as scripts may read it: copied out, so nothing refers into Units.
struct TScriptUnit {
  int32_t Id = 0;
  std::string TypeName;  // the name of the unit's type
  double HP = 0;
  double MP = 0;
  int32_t MaxHP = 0;
  int32_t MaxMP = 0;
  int32_t Defense = 0;
  int32_t Damage = 0;
  uint8_t OrderKind = 0;                  // the Kind of the current order
  std::vector<int32_t> EffectAbilityIds;  // the ability id of each timed effect, in order
};

struct TScriptWorld {
  // The first unit of Units with this id; nothing when no unit has it.
  std::optional<TScriptUnit> (*FindUnit)(int32_t id);
  // The number of selected units.
  int32_t (*SelectionCount)();
  // The Id of the unit at that position of the selection (0 is the first);
  // nothing outside 0 .. SelectionCount() - 1.
  std::optional<int32_t> (*SelectedUnitId)(int32_t position);
  // Frames drawn in the last full second.
  int32_t (*Fps)();
  // The local player's number.
  int32_t (*PlayerId)();
  // A chat request with this copy's client number, to the server address.
  void (*SendChat)(const std::string& text);
  // Stores both dotted addresses as the server and own address, then sends
  // the join request to the new server.
  void (*SetServer)(const std::string& serverAddress, const std::string& ownAddress);
  // True while a Ctrl key is held down.
  bool (*ControlDown)();
  // The text on the system clipboard; empty when there is none.
  std::string (*ClipboardText)();
  // The current warning (the latest refused order); empty when there is none.
  std::string (*WarningText)();
  // The name of the first ability with this id (the data's "id"); nothing
  // when none has it.
  std::optional<std::string> (*AbilityName)(int32_t id);
};

// Defaults to the game's own world, network and platform.
extern TScriptWorld ScriptWorld;
extern const TScriptWorld GameScriptWorld;
