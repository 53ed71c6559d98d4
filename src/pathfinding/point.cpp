// Cell point operations.
#include "pathfinding/point.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

// Measures and prints cells; distances are summed in 64 bits, so extreme coordinates cannot wrap
// before the range check.
int32_t Manhattan(TgridPoint a, TgridPoint b) {
  const int64_t d = std::llabs(int64_t{b.x} - a.x) + std::llabs(int64_t{b.y} - a.y);
  if (d > std::numeric_limits<int32_t>::max()) throw std::overflow_error("Integer overflow");
  return static_cast<int32_t>(d);
}

// Cell {3, -4} gives "3, -4".
std::string PointToStr(TgridPoint p) { return std::to_string(p.x) + ", " + std::to_string(p.y); }
