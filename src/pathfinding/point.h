// A map cell as a pair of integers, and the few operations the path search and
// the unit orders need on cells.
#pragma once
#include <cstdint>
#include <string>

struct TgridPoint {
  int32_t x = 0;  // first index of the map grid
  int32_t y = 0;  // second index of the map grid
};

// |b.x - a.x| + |b.y - a.y|; raises "Integer overflow" past 32 bits.
int32_t Manhattan(TgridPoint a, TgridPoint b);

inline bool SamePoint(TgridPoint a, TgridPoint b) { return a.x == b.x && a.y == b.y; }

// The step that leads from parent into node, -1, 0 or 1 per axis.
inline TgridPoint StepDirection(TgridPoint node, TgridPoint parent) {
  return {(parent.x < node.x) - (node.x < parent.x), (parent.y < node.y) - (node.y < parent.y)};
}

// True when p keeps span div 2 cells away from every border of a
// width x height grid. The path search passes span = footprint size + 10.
inline bool InsideMargin(TgridPoint p, int32_t width, int32_t height, uint32_t span) {
  const int64_t half = span / 2;
  return half <= p.x && half <= p.y && p.x + half < width && p.y + half < height;
}

// "x, y" in decimal, as the route lines of the log show it.
std::string PointToStr(TgridPoint p);
