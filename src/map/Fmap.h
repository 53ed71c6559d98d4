// Map grid layer: the cells the world stands on, read by path search and world.
// The map grid: one tile per cell, recording which unit's footprint covers it.
// Placement, movement and the path search consult it to keep units apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/FBuild.h"

struct TUnit;

// 16 world units per cell; the grid is square.
inline constexpr int32_t CellSize = 16;
inline constexpr int32_t MapCells = LiteBuild ? 1024 : 320;

// Terrain, Value and Flag are the same for every cell and never change, so
// they are constants of the type. A cell is occupied exactly when it names an
// occupant (marking names the unit, clearing names none), so a tile is one
// pointer: 8 bytes, and the whole grid stays small in the cache for movement
// and the route search, which reads a tile for every cell it first sees.
struct TMapTile {
  static constexpr const char* Terrain = "grass";  // ground kind; nothing reads it
  static constexpr int32_t Value = 1;              // nothing reads it
  static constexpr bool Flag = true;               // nothing reads it
  TUnit* Occupant = nullptr;                       // the unit marked last on this cell; refers only

  bool Occupied() const { return Occupant != nullptr; }
};
static_assert(sizeof(TMapTile) == 8);

// Tiles indexed [x][y]; stored x-major (the tiles of one x are contiguous).
struct Tmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TMapTile> Tiles;

  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
  // Raises "Range check error" outside the grid.
  TMapTile& At(int32_t x, int32_t y);
  const TMapTile& At(int32_t x, int32_t y) const;
  // Unchecked: the caller has kept (x, y) inside the grid.
  TMapTile& Tile(int32_t x, int32_t y) { return Tiles[static_cast<size_t>(x) * Height + y]; }
  const TMapTile& Tile(int32_t x, int32_t y) const { return Tiles[static_cast<size_t>(x) * Height + y]; }
};

// The world's one grid, MapCells x MapCells, filled by SetUpWorld.
extern Tmap Map;

// Creates every tile of Map with its initial values (nothing occupied).
void InitMap(int32_t width, int32_t height);

// Footprint of size s at (x, y): the s x s square from (x - s/2, y - s/2),
// division truncating toward zero; the cell itself always counts too.
// The grid knows a unit only by its address: it never reads one. The
// unit-level forms (Occupy, Vacate, CanStandAt with the unit's own size) are
// in world/FUnit.h.

// Marks the cell and the footprint as covered by occupant (Occupy), or as free
// (Vacate). Both raise "Range check error" before changing anything when a
// cell of the footprint lies outside the grid.
void OccupyFootprint(TUnit& occupant, int32_t size, int32_t x, int32_t y);
void VacateFootprint(int32_t size, int32_t x, int32_t y);
// True when the cell and the footprint are free. Cells outside the grid are
// not free.
bool CanPlace(int32_t size, int32_t x, int32_t y);
// True when every footprint cell is free or covered by self; raises "Range
// check error" for a footprint cell outside the grid.
bool FootprintFreeFor(const TUnit& self, int32_t size, int32_t x, int32_t y);
// Distance between two cells, in cells, rounded to the nearest integer.
int32_t CellDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by);
