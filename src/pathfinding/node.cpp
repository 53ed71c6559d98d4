// Path search layer: routes over the map grid.
// Search node costs.
#include "pathfinding/node.h"

#include "base/FUtils.h"

// Derives a node's costs from its parent's stored cost, so the parent must be costed first.
void UpdateCosts(Tnode& node, TgridPoint goal) {
  int32_t cost = 0;
  if (node.parent != nullptr) {
    const int32_t step = (node.x != node.parent->x && node.y != node.parent->y) ? 7 : 5;
    if (__builtin_add_overflow(node.parent->cost, step, &cost)) RaiseIntegerOverflow();
  }
  int32_t estimate = 0;
  int32_t total = 0;
  if (__builtin_mul_overflow(Manhattan(PointOf(node), goal), 5, &estimate) ||
      __builtin_add_overflow(cost, estimate, &total))
    RaiseIntegerOverflow();
  // Stored only after both overflow checks, so a raised error leaves the node's old costs in
  // place.
  node.cost = cost;
  node.estimate = estimate;
  node.total = total;
}
