// Path search layer: routes over the map grid.
// The A* path search over the map grid: eight neighbours, 5 per straight and
// 7 per diagonal step, estimate 5 x Manhattan distance. Routes come back as
// their turning points; an unreachable goal gives the route to the reached
// cell nearest to it.
//
// One search object serves the whole game; it owns one node per cell, reused
// by every search. A generation mark per cell tells which nodes the current
// search has seen or expanded, so nothing is cleared between searches.
//
// This header is what the world calls; the search's internals are in
// pathfinder_local.h.
#pragma once
#include <cstdint>
#include <memory>

#include "map/Fmap.h"
#include "pathfinding/myQueue.h"
#include "pathfinding/point.h"

struct TUnit;
struct TsearchState;

// Capacity of a returned route; further turning points are dropped.
inline constexpr int32_t RouteCapacity = 5000;

class Tpathfinder {
 public:
  // A search of width x height cells over map, which it reads at every search
  // and which must outlive it (it should be at least width x height).
  // One node per cell; marks reset; open queue of width x height div 8 entries.
  Tpathfinder(const Tmap& map, int32_t width, int32_t height);
  ~Tpathfinder();

  // The route for a unit of footprint size standing on start, to goal, as
  // waypoints in travel order, the start excluded; empty when the unit is there
  // already or cannot move. unit is only compared with the tiles' occupants
  // (its own cells do not block it), never read. A goal outside the grid is
  // merely unreachable; a start outside it raises "Range check error".
  TMyQueue<TgridPoint> FindPath(const TUnit* unit, int32_t size, TgridPoint start, TgridPoint goal);

  // The search's internals (pathfinder_local.h), for tests and measurements.
  TsearchState& State() { return *state_; }

 private:
  std::unique_ptr<TsearchState> state_;
};
