// Scripting layer: the Lua host and the functions scripts may call.
// The script functions' calls into the game.
#include "scripting/FScriptWorld.h"

#include "base/FBuild.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "base/FPlatform.h"
#include "network/FTransmit.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

// Reads the unit afresh on each call: a script that asks for GetHP and then GetMaxHP scans Units
// twice and copies the whole unit both times, effects included.
std::optional<TScriptUnit> GameFindUnit(int32_t id) {
  for (const auto& u : Units)
    if (u->Id == id) {
      TScriptUnit s;
      s.Id = u->Id;
      s.TypeName = u->Attributes.name;
      s.HP = u->HP;
      s.MP = u->MP;
      s.MaxHP = u->MaxHP;
      s.MaxMP = u->MaxMP;
      s.Defense = u->Defense;
      s.Damage = u->Damage;
      s.OrderKind = u->CurrentOrder.Kind;
      s.EffectAbilityIds.reserve(u->Effects.size());
      // An effect without an ability still takes a place, as 0, so positions and the count match
      // the unit's Effects. Abilities 7, none, 9 give 7, 0, 9: GetUnitEffectID returns 0 at
      // position 1 and -1 at position 3.
      for (const TTimerEffect& e : u->Effects) s.EffectAbilityIds.push_back(e.Ability ? e.Ability->id : 0);
      return s;
    }
  return std::nullopt;
}

int32_t GameSelectionCount() { return static_cast<int32_t>(Selection.size()); }

std::optional<int32_t> GameSelectedUnitId(int32_t position) {
  if (position < 0 || static_cast<size_t>(position) >= Selection.size()) return std::nullopt;
  return Selection[static_cast<size_t>(position)]->Id;
}

int32_t GameFps() { return FrameClock.Fps; }
int32_t GamePlayerId() { return PlayerId; }
// zabu-lite's chat stays on its own console.
void GameSendChat(const std::string& text) {
  // Outside a template the branch not taken is still compiled, so both calls must stay valid in
  // either build.
  if constexpr (LiteBuild)
    ConsoleAddLine(text);
  else
    SendChatRequest(text, ClientNumber);
}

void GameSetServer(const std::string& serverAddress, const std::string& ownAddress) {
  ServerAddress = serverAddress;
  OwnAddress = ownAddress;
  SendJoinRequest(ServerAddress, OwnAddress);
}

bool GameControlDown() { return IsKeyDown(VK::Control); }
std::string GameClipboardText() { return Platform.ClipboardText(); }
std::string GameWarningText() { return Warning.Text; }

std::optional<std::string> GameAbilityName(int32_t id) {
  for (const auto& a : Abilities)
    if (a->id == id) return a->name;
  // Nothing differs from an empty name: GetAbilityName logs its error only for nothing.
  return std::nullopt;
}

}  // namespace

// The initializers must follow the member order of TScriptWorld. A member left out would be a null
// pointer, and calling it undefined behaviour.
const TScriptWorld GameScriptWorld{
    .FindUnit = GameFindUnit,
    .SelectionCount = GameSelectionCount,
    .SelectedUnitId = GameSelectedUnitId,
    .Fps = GameFps,
    .PlayerId = GamePlayerId,
    .SendChat = GameSendChat,
    .SetServer = GameSetServer,
    .ControlDown = GameControlDown,
    .ClipboardText = GameClipboardText,
    .WarningText = GameWarningText,
    .AbilityName = GameAbilityName,
};
// A separate, writable copy: replacing its entries redirects the script functions and leaves
// GameScriptWorld intact to restore from.
TScriptWorld ScriptWorld = GameScriptWorld;
