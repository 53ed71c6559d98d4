// Input layer: selection, orders and commands from mouse and keyboard.
// Key bindings and keyboard commands.
#include "input/FKeys.h"

#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "base/FBuild.h"
#include "base/FConsole.h"
#include "base/FLogs.h"
#include "base/FPlatform.h"
#include "interface/FInterfaceUtils.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "network/FNetwork.h"
#include "network/FTransmit.h"
#include "render/FCursor.h"
#include "world/FCommands.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

bool FirstSelectedIs(const char* typeName) {
  return !Selection.empty() && Selection.front()->Attributes.name == typeName;
}

void Quit() {
  LeaveSession();
  if constexpr (!LiteBuild) SendLeaveRequest(ServerAddress, OwnAddress);
  StopNetwork();
  RequestTermination();
}

// A unit of the first type under the pointer: through the server in zabu,
// at once in zabu-lite. F2's is the player's own (zabu-lite: a random side,
// 1 or 2), F3's is of the wild side, which no copy plays: something to fight.
void CreateUnitUnderPointer(bool wild) {
  if (UnitTypes.empty()) return;
  const int32_t x = Mouse.GroundX, y = Mouse.GroundY;
  const int32_t cx = x / CellSize, cy = y / CellSize;
  if (!(CanPlace(UnitTypes[0].size, cx, cy) && x >= 0 && y >= 0)) return;
  if constexpr (LiteBuild) {
    static std::mt19937 random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    CreateUnit(x, y, UnitTypes[0], wild ? WildTeam : std::uniform_int_distribution<int32_t>(1, 2)(random));
  } else {
    SendCreateUnitRequest(x, y, 0, wild ? WildTeam : ClientNumber + 1);
    WriteLog("Unit " + std::to_string(Units.size()) + " Created at position : " + std::to_string(cx) + " " +
                 std::to_string(cy),
             0);
  }
}

constexpr const char* NothingSelectedWarning = "No unit selected";

// F4 or 'A' without a unit that casts.
void WarnCannotCast() {
  if (Selection.empty())
    SetWarning(NothingSelectedWarning);
  else
    SetWarning("This unit has no spell to cast");
}

// Targeting a spell the caster cannot pay for yet: said at once rather than
// at the click (the cast still checks, and the mana may come back meanwhile).
void WarnIfTooLittleMana(const TUnit& caster, size_t spell) {
  const std::vector<const TAbility*>& spells = caster.Attributes.spells;
  if (spell < spells.size() && spells[spell] && spells[spell]->cost > caster.MP) SetWarning("Not enough mana");
}

void GroupKey(int g) {
  std::vector<TUnit*>& group = Groups[static_cast<size_t>(g)];
  const bool ctrl = IsKeyDown(VK::LControl), shift = IsKeyDown(VK::Shift);
  if (ctrl && !Selection.empty()) {
    if (Selection.front()->Owner == PlayerId) group = Selection;
  } else if (!ctrl && !shift && !group.empty()) {
    // Recall: no selection limit and no selection-changed event.
    for (TUnit* u : Selection) u->Selected = false;
    Selection = group;
    for (TUnit* u : Selection) u->Selected = true;
  } else if (shift && !Selection.empty() && Selection.front()->Owner == PlayerId) {
    for (TUnit* u : Selection)
      if (NotInGroup(*u, g)) group.push_back(u);
  }
  if (ctrl && Selection.empty()) SetWarning(NothingSelectedWarning);
}

}  // namespace

void KeyCommand(int code) {
  // Scrolling the interface's lines is no game command: it goes on while the
  // interface holds the keyboard.
  if (code == VK::Prior || code == VK::Next) {
    AddScrollSteps(code == VK::Prior ? 1 : -1);
    return;
  }
  if (InterfaceHoldsKeyboard) return;
  if (code == VK::Escape) {
    Quit();
  } else if (code == VK::F1) {
    if constexpr (!LiteBuild) LoadInterface();
  } else if (code == VK::F2) {
    CreateUnitUnderPointer(false);
  } else if (code == VK::F3) {
    CreateUnitUnderPointer(true);
  } else if (code == VK::F4) {
    if (!FirstSelectedIs(CreatureTypeName) || Selection.front()->Attributes.spells.empty()) {
      WarnCannotCast();
    } else {
      TCommand cast;  // the first spell on itself
      cast.Kind = TCommandKind::Cast;
      cast.Player = PlayerId;
      cast.Units = {Selection.front()->Id};
      cast.Target = Selection.front()->Id;
      cast.Value = 0;
      SubmitCommand(cast);
    }
  } else if (code == VK::F5) {
    if (Selection.size() == 1)
      SendDamageRequest(Selection.front()->Id, 500);
    else
      ConsoleAddLine("Not exactly 1 Unit selected !");
  } else if (code == VK::F6) {
    if constexpr (!LiteBuild) ConsoleAddLine("You are client #" + std::to_string(ClientNumber));
  } else if (code >= '0' && code <= '9') {
    GroupKey(code - '0');
  } else if (code == 'A') {
    if (FirstSelectedIs(CreatureTypeName)) {
      Mouse.AbilityTargeting = !Mouse.AbilityTargeting;
      Mouse.Placing = false;
      SetCursorKind(CursorTargeting, false, false, false, false);
      if (Mouse.AbilityTargeting) WarnIfTooLittleMana(*Selection.front(), 1);
    } else {
      WarnCannotCast();
    }
  } else if (code == 'S') {
    if (!Selection.empty() && !Selection.front()->Attributes.buildings.empty()) {
      Mouse.Placing = true;
      Mouse.AbilityTargeting = false;
      SetCursorKind(CursorNormal, false, false, false, false);
    } else if (Selection.empty()) {
      SetWarning(NothingSelectedWarning);
    } else {
      SetWarning("Not a worker: this unit cannot build");
    }
  } else if (code == VK::Delete) {
    if (Selection.empty()) {
      SetWarning(NothingSelectedWarning);
    } else {
      TCommand destroy;
      destroy.Kind = TCommandKind::Delete;
      destroy.Player = PlayerId;
      destroy.Units = {Selection.front()->Id};
      SubmitCommand(destroy);
    }
  }
}

int ControlCharacterOfKey(int vk, TKeyModifiers modifiers) {
  if (modifiers.Ctrl && !modifiers.Alt) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    switch (vk) {
      case VK::OemOpenBracket: return 27;
      case VK::OemBackslash: return 28;
      case VK::OemCloseBracket: return 29;
      case VK::Return: return 10;
      case VK::Back: return 127;
      default: break;
    }
  }
  switch (vk) {
    case VK::Return:
    case VK::Back:
    case VK::Escape:
    case VK::Tab: return vk;
    default: return 0;
  }
}

std::string Latin1FromUtf8(std::string_view utf8) {
  std::string text;
  for (const int code : TypedCharacters(utf8)) text.push_back(static_cast<char>(static_cast<unsigned char>(code)));
  return text;
}

std::vector<int> TypedCharacters(std::string_view utf8) {
  std::vector<int> codes;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      if (b != 0) codes.push_back(b);
      ++i;
      continue;
    }
    // Length of the sequence from its lead byte; a stray continuation byte
    // or an invalid lead is skipped alone.
    const size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (length == 1 || i + length > utf8.size()) {
      ++i;
      continue;
    }
    uint32_t code = b & (0x7F >> length);
    bool wellFormed = true;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) wellFormed = false;
      code = (code << 6) | (c & 0x3F);
    }
    if (!wellFormed) {
      ++i;
      continue;
    }
    if (code >= 0x80 && code <= 0xFF) codes.push_back(static_cast<int>(code));
    i += length;
  }
  return codes;
}
