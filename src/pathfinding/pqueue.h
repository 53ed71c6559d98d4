// TpQueue: the open queue of the path search, a binary min-heap of node
// references with a fixed capacity. It does not own the nodes.
//
// Order and ties are part of the game's behaviour (they decide which of two
// equally good routes a unit takes): a child rises only past a parent that
// must come out strictly later, and while sinking the left child wins over an
// equal right one. Equal keys therefore leave in an order set by the heap's
// shape, not by arrival.
#pragma once
#include <cstdint>
#include <vector>

#include "pathfinding/node.h"

// Positive when a must come out before b, negative when b before a, 0 if equal.
using TNodeCompare = int (*)(const Tnode* a, const Tnode* b);
// Called with the address of every entry when the queue is cleared.
using TNodeRelease = void (*)(Tnode** entry);

class TpQueue {
 public:
  // capacity := (width x height) div 8. Raises "Integer overflow" when the
  // product leaves 32 bits, "Range check error" when it is negative.
  void Init(int32_t width, int32_t height, TNodeRelease release, TNodeCompare compare);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

  // Releases every entry in index order, then empties the queue.
  void Clear();

  // 0 when stored, -1 when the queue is full (nothing stored).
  int32_t Push(Tnode* node) {
    if (count_ >= capacity_) return -1;
    Tnode** items = items_.data();
    int32_t i = count_;
    while (i > 0) {
      const int32_t p = (i - 1) / 2;
      if (Compare(items[p], node) >= 0) break;
      items[i] = items[p];  // the parent sinks into the hole
      i = p;
    }
    items[i] = node;
    count_ += 1;
    return 0;
  }

  // 0 with the first entry in out, -1 when empty (out untouched).
  int32_t Pop(Tnode*& out) {
    if (count_ == 0) return -1;
    Tnode** items = items_.data();
    out = items[0];
    count_ -= 1;
    if (count_ == 0) return 0;
    Tnode* moving = items[count_];
    const int32_t n = count_;
    int32_t i = 0;
    for (;;) {
      const int32_t l = 2 * i + 1;
      const int32_t r = l + 1;
      int32_t m = i;
      Tnode* best = moving;
      if (l < n && Compare(items[l], best) > 0) { m = l; best = items[l]; }
      if (r < n && Compare(items[r], best) > 0) { m = r; best = items[r]; }
      if (m == i) break;
      items[i] = best;  // the chosen child rises into the hole
      i = m;
    }
    items[i] = moving;
    return 0;
  }

  // Entry i of the heap array (tests look at the heap's shape).
  Tnode* Item(int32_t i) const { return items_.at(static_cast<size_t>(i)); }

 private:
  int Compare(const Tnode* a, const Tnode* b) const {
    // The path search's own ordering, inlined; any other goes through the callback.
    return compare_ == &CompareNodes ? CompareNodes(a, b) : compare_(a, b);
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TNodeCompare compare_ = &CompareNodes;
  TNodeRelease release_ = nullptr;
  std::vector<Tnode*> items_;  // the heap: children of i at 2i + 1 and 2i + 2
};
