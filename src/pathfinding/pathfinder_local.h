// Path search layer: routes over the map grid.
// The path search's internals: the cost map, the search state behind
// Tpathfinder and the stages of FindPath. Only pathfinding and its tests and
// benchmark include this; the world calls pathfinder.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pathfinding/game_env.h"
#include "pathfinding/myQueue.h"
#include "pathfinding/node.h"
#include "pathfinding/pathfinder.h"
#include "pathfinding/point.h"
#include "pathfinding/pqueue.h"

// True when p keeps span div 2 cells away from every border of a
// width x height grid. The path search passes span = footprint size + 10,
// summed unsigned: sizes -10 .. -1 wrap to spans 0 .. 9.
inline bool InsideMargin(TgridPoint p, int32_t width, int32_t height, uint32_t span) {
  const int64_t half = span / 2;
  return half <= p.x && half <= p.y && p.x + half < width && p.y + half < height;
}

// Per-cell search state, indexed [x][y] and stored x-major (x * height + y),
// the same order as the map grid's tiles.
struct TcalcMap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Tnode> nodes;    // one per cell, x and y set at creation
  std::vector<int32_t> marks;  // == open mark: seen this search; == closed mark: expanded

  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * height + y; }
  Tnode& Node(int32_t x, int32_t y) { return nodes[Index(x, y)]; }
  int32_t& Mark(int32_t x, int32_t y) { return marks[Index(x, y)]; }
};

// Everything a Tpathfinder holds. It stays where it was made: nodes point at
// each other.
struct TsearchState {
  // One node per cell; marks reset; open queue of width x height div 8
  // entries; environment over map. Raises "Integer overflow" when width x
  // height leaves 32 bits, "Range check error" for a negative dimension.
  TsearchState(const Tmap& map, int32_t width, int32_t height);
  TsearchState(const TsearchState&) = delete;
  TsearchState& operator=(const TsearchState&) = delete;

  // Every mark 0, open mark 1, closed mark 2.
  void ResetMarks();

  // The search proper. Needs the environment bound and the marks advanced
  // (FindPath does both); returns the goal's node, or the reached node nearest
  // to the goal. Raises "Range check error" for a start outside the grid.
  Tnode* Expand(TgridPoint start, TgridPoint goal);
  // The two ways Expand runs, with the same results and counts: the plain
  // rules, one neighbour at a time through Tenv::CanStep; and the fast path,
  // which Expand chooses only where it reads nothing outside the grid and
  // gives the plain rules' results (pathfinder.cpp says why).
  Tnode* ExpandChecked(TgridPoint start, TgridPoint goal);
  Tnode* ExpandFast(TgridPoint start, TgridPoint goal);
  // What both share: the start's node costed, marked open and queued, the
  // count of expanded nodes back to 0; returns the start's node.
  Tnode* SeedStart(TgridPoint start, TgridPoint goal);
  // Pops the cheapest open node, marks it closed and counts it.
  Tnode* CloseNext();

  TcalcMap calcMap;
  int32_t openMark = 1;    // mark meaning seen in this search
  int32_t closedMark = 2;  // mark meaning expanded in this search; openMark + 1
  TpQueue openQueue;
  Tenv env;
  int32_t expanded = 0;  // nodes expanded (popped) by the last Expand; for measurements
};

// The other two stages of FindPath.
// Start, every cell where the direction changes, and the end, in travel order.
std::vector<TgridPoint> CollectCorners(const Tnode* end);
// The list without its first point, in a queue of RouteCapacity.
TMyQueue<TgridPoint> ToWaypointQueue(std::vector<TgridPoint> corners);
