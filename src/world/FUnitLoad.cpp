// World layer: the game state, units and their per-frame update.
// Game state: the world's containers, set-up and the per-frame update.
#include "world/FUnitLoad.h"

#include <cstdlib>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FUtils.h"
#include "world/FUnit_local.h"
#include "map/Fmap.h"

std::vector<std::unique_ptr<TUnit>> Units;
std::vector<TUnit*> Selection;
std::array<std::vector<TUnit*>, 10> Groups;
std::vector<TUnitAttributes> UnitTypes;
std::vector<std::unique_ptr<TAbility>> Abilities;
int32_t NextUnitId = 0;
int32_t PlayerId = 0;
TWarning Warning;
void (*UnitDied)(const TUnit& u) = nullptr;

TUnit& CreateUnit(int32_t x, int32_t y, const TUnitAttributes& type, int32_t owner) {
  auto unit = std::make_unique<TUnit>(x, y, type, owner);
  unit->Label = type.name + " " + TimeStamp();
  Occupy(*unit, x / CellSize, y / CellSize);
  // zabu-lite re-seeds the random numbers from the clock at every creation.
  if constexpr (LiteBuild) std::srand(static_cast<unsigned>(TickSource()));
  Units.push_back(std::move(unit));
  return *Units.back();
}

bool NotInGroup(const TUnit& u, int32_t g) {
  if (g < 0 || g > 9) RaiseRangeError();
  for (const TUnit* v : Groups[g])
    if (v == &u) return false;
  return true;
}

void SetWarning(const std::string& text) {
  Warning.Text = text;
  Warning.Time = static_cast<double>(FrameClock.Now);
}

void ResetWorld() {
  Selection.clear();
  for (auto& g : Groups) g.clear();
  Map = Tmap{};
  Units.clear();
  NextUnitId = 0;
  Warning = TWarning{};
}

namespace {

// ms since LastPathTime after which a unit-targeted route is refreshed.
constexpr int64_t RouteRefreshInterval = LiteBuild ? 200 : 5000;
constexpr double WarningLifetime = 2000;  // ms

}  // namespace

// The pointer's modes (steps 5 and 8 of the set-up) belong to the input
// layer: the start-up resets the pointer right after this.
void SetUpWorld(int32_t playerId) {
  ResetWorld();                     // a previous set-up's units go before the tables they use
  LoadAbilities();                  // 1.
  LoadUnitTypes();                  // 2.
  NextUnitId = 0;                   // 3.
  Units.clear();                    // 4.
  Selection.clear();
  Warning = TWarning{};             // 6.
  CheckDataFiles();                 // 7.
  for (auto& g : Groups) g.clear(); // 9.
  Selection.reserve(20);            // 10.
  InitMap(MapCells, MapCells);      // 11.
  PlayerId = LiteBuild ? HostTeam : playerId;  // 12.
  CreatePathSearch(MapCells, MapCells);        // 13. (nothing in zabu-lite)
}

void UpdateGame() {
  const int64_t now = FrameClock.Now;
  const size_t count = Units.size();
  for (size_t i = 0; i < count; ++i) {
    // The units live apart on the heap and the update is bound by memory:
    // fetch the working set of a unit a few places ahead, and its next
    // waypoint, while this one is worked on.
    if (i + 8 < count) {
      const char* ahead = reinterpret_cast<const char*>(Units[i + 8].get());
      for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);  // the hot fields
    }
    if (i + 4 < count) __builtin_prefetch(Units[i + 4]->Path.Peek());
    TUnit& u = *Units[i];
    const uint8_t kind = u.CurrentOrder.Kind;
    if (IsUnitTargeted(kind) && now - u.LastPathTime > RouteRefreshInterval && u.CurrentOrder.Target->Moving) {
      ComputePath(u, u.CurrentOrder.Target->Cell);
      u.LastPathTime = now;
    }
    if (u.CurrentOrder.Kind != OrderNone && u.Moving) MoveStep(u);
    if (u.CurrentOrder.Kind == OrderAttack) AttackStep(u);
    if (u.CurrentOrder.Kind == OrderBuild) {
      TUnit& t = *u.CurrentOrder.Target;
      if (CellDistance(u, t) <= t.Attributes.size + 1) ConstructionStep(t);
      if (!t.UnderConstruction) NextOrder(u);
    }
    ExpireEffects(u);
    Regenerate(u);
  }
  // Free the dead. A dead unit is still updated after its death in the same
  // update and may have stepped onto cells again: clear those first.
  for (size_t i = Units.size(); i-- > 0;) {
    TUnit& u = *Units[i];
    if (!u.Dead) continue;
    const int32_t s = u.Attributes.size, h = s / 2;
    auto release = [&](int32_t x, int32_t y) {
      if (Map.Inside(x, y) && Map.Tile(x, y).Occupant == &u) Map.Tile(x, y) = TMapTile{};
    };
    release(u.Cell.x, u.Cell.y);
    for (int32_t a = 0; a < s; ++a)
      for (int32_t b = 0; b < s; ++b) release(u.Cell.x - h + a, u.Cell.y - h + b);
    Units.erase(Units.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (now > Warning.Time + WarningLifetime) Warning.Text.clear();
}
