// Path search layer: routes over the map grid.
// Tnode: one search node of the A* search, one per map cell, owned by the
// path search's cost map and reused by every search.
#pragma once
#include <cstdint>

#include "pathfinding/point.h"

struct Tnode {
  int32_t x = 0;  // cell
  int32_t y = 0;
  int32_t total = 0;        // f = cost + estimate; the open queue's key
  int32_t cost = 0;         // g, from the start: 5 per straight step, 7 per diagonal
  int32_t estimate = 0;     // h, 5 x Manhattan distance to the goal
  int32_t queueSlot = -1;   // the open queue's bookkeeping: where it last put this node
  Tnode* parent = nullptr;  // the node this one was reached from; none at the start
};

inline TgridPoint PointOf(const Tnode& n) { return {n.x, n.y}; }

// cost from the parent (0 without one), estimate toward goal, total.
// Raises "Integer overflow" when a sum leaves the 32-bit range.
void UpdateCosts(Tnode& node, TgridPoint goal);

// 1 when a must come out first (smaller total), -1 when b must, 0 when equal.
inline int CompareNodes(const Tnode* a, const Tnode* b) {
  return a->total < b->total ? 1 : (a->total > b->total ? -1 : 0);
}
