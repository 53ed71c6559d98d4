// Path search layer: routes over the map grid.
// Tenv: what the path search sees of the world, the map grid as the unit being
// routed may walk it.
#pragma once
#include <cstdint>

#include "map/Fmap.h"
#include "pathfinding/node.h"
#include "pathfinding/point.h"

struct TUnit;

class Tenv {
 public:
  // Reads map, which must outlive it; steps stay inside width x height.
  Tenv(const Tmap& map, int32_t width, int32_t height) : map(map), width(width), height(height) {}

  // Routes are now for unit, whose footprint is size cells across; its own
  // cells count as free.
  void Bind(const TUnit* unit, int32_t size);

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }

  // Whether the bound unit's footprint at cell is free of other units (the
  // grid's CanStandAt). Size 0 or less: always true. Raises "Range check
  // error" for a footprint cell outside the map.
  bool CanStand(TgridPoint cell) const;

  // Whether the bound unit may step from from's cell to the neighbour to: to
  // keeps (size + 10) div 2 cells from every border, the unit can stand on
  // it, and a diagonal step needs both corner cells free (no corner cutting).
  bool CanStep(const Tnode& from, TgridPoint to) const;

  const Tmap& map;              // the grid searched
  int32_t width;                // cells along x
  int32_t height;               // cells along y
  int32_t size = 0;             // footprint edge of the bound unit, in cells
  const TUnit* unit = nullptr;  // the unit last routed; compared with occupants, never read
};
