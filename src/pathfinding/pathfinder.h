// The A* path search over the map grid: eight neighbours, 5 per straight and
// 7 per diagonal step, estimate 5 x Manhattan distance. Routes come back as
// their turning points; an unreachable goal gives the route to the reached
// cell nearest to it.
//
// One search object serves the whole game; it owns one node per cell, reused
// by every search. A generation mark per cell tells which nodes the current
// search has seen or expanded, so nothing is cleared between searches.
#pragma once
#include <cstdint>
#include <vector>

#include "pathfinding/game_env.h"
#include "pathfinding/myQueue.h"
#include "pathfinding/node.h"
#include "pathfinding/point.h"
#include "pathfinding/pqueue.h"

struct TUnit;

// Capacity of a returned route; further turning points are dropped.
inline constexpr int32_t RouteCapacity = 5000;

// Per-cell search state, indexed [x][y] and stored x-major (x * height + y).
struct TcalcMap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Tnode> nodes;    // one per cell, x and y set at creation
  std::vector<int32_t> marks;  // == open mark: seen this search; == closed mark: expanded

  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * height + y; }
  Tnode& Node(int32_t x, int32_t y) { return nodes[Index(x, y)]; }
  int32_t& Mark(int32_t x, int32_t y) { return marks[Index(x, y)]; }
};

class Tpathfinder {
 public:
  // One node per cell; marks reset; open queue of width x height div 8 entries.
  Tpathfinder(int32_t width, int32_t height);
  Tpathfinder(const Tpathfinder&) = delete;  // nodes point at each other
  Tpathfinder& operator=(const Tpathfinder&) = delete;

  // Every mark 0, open mark 1, closed mark 2.
  void ResetMarks();

  // The route for unit from its Cell to goal, as waypoints in travel order,
  // the start excluded; empty when the unit is there already or cannot move.
  // Reads the world's grid (Map), which must be at least width x height.
  // A goal outside the grid is merely unreachable; a start outside it raises
  // "Range check error".
  TMyQueue<TgridPoint> FindPath(const TUnit& unit, TgridPoint goal);

  // The three stages of FindPath. Expand needs the environment bound and the
  // marks advanced (FindPath does both); it returns the goal's node, or the
  // reached node nearest to the goal.
  Tnode* Expand(TgridPoint start, TgridPoint goal);
  // Start, every cell where the direction changes, and the end, in travel order.
  static std::vector<TgridPoint> CollectCorners(const Tnode* end);
  // The list without its first point, in a queue of RouteCapacity.
  static TMyQueue<TgridPoint> ToWaypointQueue(std::vector<TgridPoint> corners);

  // Nodes expanded (popped) by the last Expand; for measurements.
  int32_t ExpandedCount() const { return expanded_; }

  TcalcMap calcMap;
  int32_t openMark = 1;    // mark meaning seen in this search
  int32_t closedMark = 2;  // mark meaning expanded in this search; openMark + 1
  TpQueue openQueue;
  Tenv env;

 private:
  template <bool Checked>
  Tnode* ExpandImpl(TgridPoint start, TgridPoint goal);
  int32_t expanded_ = 0;
};
