// Network layer: the socket, the client table and the protocol over them.
// The network's calls into the game.
#include "network/FNetWorld.h"

#include "base/FConsole.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

bool OnMap(int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < Map.Width && y < Map.Height; }

// The unit's footprint (and its own cell) must lie on the grid; computed in
// 64 bits, since both the point and the type's size may be anything.
bool GameCanCreateUnit(int32_t x, int32_t y, int32_t type) {
  if (type < 0 || static_cast<std::size_t>(type) >= UnitTypes.size()) return false;
  const int64_t cx = x / CellSize, cy = y / CellSize;
  if (!OnMap(cx, cy)) return false;
  const int64_t s = UnitTypes[static_cast<std::size_t>(type)].size;
  if (s <= 0) return true;
  const int64_t h = s / 2;
  return OnMap(cx - h, cy - h) && OnMap(cx - h + s - 1, cy - h + s - 1);
}

void GameCreateUnit(int32_t x, int32_t y, int32_t type, int32_t owner) {
  CreateUnit(x, y, UnitTypes[static_cast<std::size_t>(type)], owner);
}

bool GameDamageUnit(int32_t id, int32_t amount) {
  for (const auto& u : Units)
    if (u->Id == id) {
      ApplyDamage(*u, amount);
      return true;
    }
  return false;
}

void GameSetPlayerId(int32_t id) { PlayerId = id; }

void GameSentLine(const std::string& text) { ConsoleAddLine(text, TrafficLine); }

}  // namespace

const TNetWorld GameNetWorld{
    .ConsoleLine = [](const std::string& text) { ConsoleAddLine(text); },
    .SentLine = GameSentLine,
    .CanCreateUnit = GameCanCreateUnit,
    .CreateUnit = GameCreateUnit,
    .DamageUnit = GameDamageUnit,
    .SetPlayerId = GameSetPlayerId,
};
TNetWorld NetWorld = GameNetWorld;
