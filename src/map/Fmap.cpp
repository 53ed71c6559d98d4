// Map grid layer: the cells the world stands on, read by path search and world.
// The map grid and footprint placement.
#include "map/Fmap.h"

#include <cmath>
#include <stdexcept>

#include "base/FUtils.h"

Tmap Map;

namespace {

[[noreturn]] void RangeError() { RaiseRangeError(); }

// Calls f(tile) for the cell itself, then for the footprint of size s, first
// index outer; checks every cell first so nothing changes on a range error.
template <class F>
void ForCellAndFootprint(int32_t s, int32_t x, int32_t y, F&& f) {
  const int32_t h = s / 2;
  if (!Map.Inside(x, y)) RangeError();
  if (s > 0 && !(Map.Inside(x - h, y - h) && Map.Inside(x - h + s - 1, y - h + s - 1))) RangeError();
  f(Map.Tile(x, y));
  for (int32_t i = 0; i < s; ++i)
    for (int32_t j = 0; j < s; ++j) f(Map.Tile(x - h + i, y - h + j));
}

}  // namespace

TMapTile& Tmap::At(int32_t x, int32_t y) {
  if (!Inside(x, y)) RangeError();
  return Tile(x, y);
}

const TMapTile& Tmap::At(int32_t x, int32_t y) const {
  if (!Inside(x, y)) RangeError();
  return Tile(x, y);
}

void InitMap(int32_t width, int32_t height) {
  Map.Width = width;
  Map.Height = height;
  Map.Tiles.assign(static_cast<size_t>(width) * height, TMapTile{});
}

void OccupyFootprint(TUnit& occupant, int32_t size, int32_t x, int32_t y) {
  ForCellAndFootprint(size, x, y, [&](TMapTile& t) { t.Occupant = &occupant; });
}

void VacateFootprint(int32_t size, int32_t x, int32_t y) {
  ForCellAndFootprint(size, x, y, [](TMapTile& t) { t.Occupant = nullptr; });
}

bool CanPlace(int32_t size, int32_t x, int32_t y) {
  if (!Map.Inside(x, y) || Map.Tile(x, y).Occupied()) return false;
  const int32_t h = size / 2;
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      const int32_t cx = x - h + i, cy = y - h + j;
      if (!Map.Inside(cx, cy) || Map.Tile(cx, cy).Occupied()) return false;
    }
  return true;
}

bool FootprintFreeFor(const TUnit& self, int32_t s, int32_t x, int32_t y) {
  const int32_t h = s / 2;
  for (int32_t i = 0; i < s; ++i)
    for (int32_t j = 0; j < s; ++j) {
      const TMapTile& t = Map.At(x - h + i, y - h + j);
      if (t.Occupied() && t.Occupant != &self) return false;
    }
  return true;
}

int32_t CellDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const double dx = double(bx) - ax;
  const double dy = double(by) - ay;
  return static_cast<int32_t>(std::lrint(std::sqrt(dx * dx + dy * dy)));
}
