// World layer: the game state, units and their per-frame update.
// Game state: the world's containers, set-up and the per-frame update.
#include "world/FUnitLoad.h"

#include <algorithm>
#include <cstdlib>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FUtils.h"
#include "map/Fmap.h"
#include "world/FUnit_local.h"
#include "world/FWorldMath.h"

std::vector<std::unique_ptr<TUnit>> Units;
std::vector<TUnit*> Selection;
std::array<std::vector<TUnit*>, 10> Groups;
std::vector<TUnitAttributes> UnitTypes;
std::vector<std::unique_ptr<TAbility>> Abilities;
int32_t NextUnitId = 0;
const TFrameClock* WorldClock = &FrameClock;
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

TUnit* FindUnit(int32_t id) {
  const auto it = std::lower_bound(Units.begin(), Units.end(), id,
                                   [](const std::unique_ptr<TUnit>& u, int32_t v) { return u->Id < v; });
  return it != Units.end() && (*it)->Id == id ? it->get() : nullptr;
}

bool NotInGroup(const TUnit& u, int32_t g) {
  if (g < 0 || g > 9) RaiseRangeError();
  for (const TUnit* v : Groups[g])
    if (v == &u) return false;
  return true;
}

void WorldLog(const std::string& message, int level) {
  try {
    WriteLog(message, level);
  } catch (const std::exception&) {
    // the entry is lost; the step goes on
  }
}

bool WarningsMuted = false;

void SetWarning(const std::string& text) {
  if (WarningsMuted) return;
  Warning.Text = text;
  Warning.Time = static_cast<double>(WorldClock->Now);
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

// A unit-targeted route is refreshed at most every RouteRefreshInterval, and
// only while the unit is out of its target's reach (in reach it has nowhere
// to go): while the target moves, and when the unit cannot go on (its route
// used up short of a target that walked off and stopped, or its way blocked).
bool RouteDue(const TUnit& u, int64_t now) {
  if (now - u.LastPathTime <= RouteRefreshInterval || TargetInReach(u)) return false;
  return u.CurrentOrder.Target->Moving || u.Path.IsEmpty() || u.BlockedSince >= 0;
}
constexpr double WarningLifetime = 2000;  // ms

}  // namespace

// The pointer's modes (steps 5 and 8 of the set-up) belong to the input
// layer: the start-up resets the pointer right after this.
void SetUpWorld(int32_t playerId) {
  ResetWorld();     // a previous set-up's units go before the tables they use
  LoadAbilities();  // 1.
  LoadUnitTypes();  // 2.
  NextUnitId = 0;   // 3.
  Units.clear();    // 4.
  Selection.clear();
  Warning = TWarning{};                        // 6.
  CheckDataFiles();                            // 7.
  for (auto& g : Groups) g.clear();            // 9.
  Selection.reserve(20);                       // 10.
  InitMap(MapCells, MapCells);                 // 11.
  PlayerId = LiteBuild ? HostTeam : playerId;  // 12.
  CreatePathSearch(MapCells, MapCells);        // 13. (nothing in zabu-lite)
}

void UpdateGame() {
  // The world's arithmetic is defined under round-to-nearest only.
  if (!EnsureNearestRounding()) WorldLog("Rounding mode was not round-to-nearest: set back", 1);
  const int64_t now = WorldClock->Now;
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
    if (IsUnitTargeted(kind) && RouteDue(u, now)) {
      ComputePath(u, u.CurrentOrder.Target->Cell);
      u.LastPathTime = now;
    }
    if (u.CurrentOrder.Kind != OrderNone && u.Moving) MoveStep(u);
    if (u.CurrentOrder.Kind == OrderAttack) AttackStep(u);
    if (u.CurrentOrder.Kind == OrderBuild) {
      // Build or repair: the order ends once the building is whole.
      TUnit& t = *u.CurrentOrder.Target;
      if (NeedsWork(t) && TargetInReach(u)) ConstructionStep(t);
      if (!NeedsWork(t)) NextOrder(u);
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
