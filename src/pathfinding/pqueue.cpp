// Path search layer: routes over the map grid.
// Open queue set-up and clearing; Push and Pop are inline in the header.
#include "pathfinding/pqueue.h"

#include <algorithm>
#include <cstdint>

#include "base/FUtils.h"

void TpQueue::Init(int32_t width, int32_t height, TNodeRelease release, TNodeCompare compare) {
  int32_t product = 0;
  if (__builtin_mul_overflow(width, height, &product)) RaiseIntegerOverflow();
  if (product < 0) RaiseRangeError();
  count_ = 0;
  capacity_ = product / 8;
  release_ = release;
  compare_ = compare;
  keyed_ = compare == &CompareNodes;
  items_.assign(static_cast<size_t>(capacity_), nullptr);
  // Room for both children of every entry; unused keys hold INT32_MAX.
  keys_.assign(2 * static_cast<size_t>(capacity_) + 2, INT32_MAX);
}

void TpQueue::Clear() {
  if (release_ != nullptr)
    for (int32_t i = 0; i < count_; ++i) release_(&items_[static_cast<size_t>(i)]);
  std::fill(keys_.begin(), keys_.begin() + count_, INT32_MAX);
  count_ = 0;
}
