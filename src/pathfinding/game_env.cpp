// Path search layer: routes over the map grid.
// The path search's view of the grid.
#include "pathfinding/game_env.h"

#include "pathfinding/pathfinder_local.h"

void Tenv::Bind(const TUnit* u, int32_t s) {
  size = s;
  unit = u;
}

bool Tenv::CanStand(TgridPoint cell) const {
  const int32_t h = size / 2;
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      const TMapTile& t = map.At(cell.x - h + i, cell.y - h + j);
      if (t.Occupied() && t.Occupant != unit) return false;
    }
  return true;
}

bool Tenv::CanStep(const Tnode& from, TgridPoint to) const {
  if (!InsideMargin(to, width, height, static_cast<uint32_t>(size) + 10u)) return false;
  if (!CanStand(to)) return false;
  if (from.x == to.x || from.y == to.y) return true;
  return CanStand({from.x, to.y}) && CanStand({to.x, from.y});
}
