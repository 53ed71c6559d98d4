// Path search layer: routes over the map grid.
// A map cell as a pair of integers, and the few operations the path search and
// the unit orders need on cells. Header only: zabu-lite, which has no path
// search, uses cells too.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/FUtils.h"

struct TgridPoint {
  int32_t x = 0;  // first index of the map grid
  int32_t y = 0;  // second index of the map grid
};

// |b.x - a.x| + |b.y - a.y|; raises "Integer overflow" past 32 bits.
inline int32_t Manhattan(TgridPoint a, TgridPoint b) {
  const int64_t d = std::llabs(int64_t{b.x} - a.x) + std::llabs(int64_t{b.y} - a.y);
  if (d > std::numeric_limits<int32_t>::max()) RaiseIntegerOverflow();
  return static_cast<int32_t>(d);
}

inline bool SamePoint(TgridPoint a, TgridPoint b) { return a.x == b.x && a.y == b.y; }

// The step that leads from parent into node, -1, 0 or 1 per axis.
inline TgridPoint StepDirection(TgridPoint node, TgridPoint parent) {
  return {(parent.x < node.x) - (node.x < parent.x), (parent.y < node.y) - (node.y < parent.y)};
}

// "x, y" in decimal, as the route lines of the log show it.
inline std::string PointToStr(TgridPoint p) { return std::to_string(p.x) + ", " + std::to_string(p.y); }
