// TpQueue: the open queue of the path search, a binary min-heap of node
// references with a fixed capacity. It does not own the nodes.
//
// Order and ties are part of the game's behaviour (they decide which of two
// equally good routes a unit takes): a child rises only past a parent that
// must come out strictly later, and while sinking the left child wins over an
// equal right one. Equal keys therefore leave in an order set by the heap's
// shape, not by arrival.
//
// With CompareNodes as its comparator the queue keeps each node's total
// beside its reference, so the heap's hot loops read one array instead of
// chasing node pointers. Whoever lowers the total of a queued node then calls
// TotalChanged: the entry's key follows, its place does not change.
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
    if (keyed_) {
      PushKeyed(node);
    } else {
      PushCompared(node);
    }
    count_ += 1;
    return 0;
  }

  // 0 with the first entry in out, -1 when empty (out untouched).
  int32_t Pop(Tnode*& out) {
    if (count_ == 0) return -1;
    out = items_[0].node;
    count_ -= 1;
    if (count_ > 0) {
      if (keyed_) {
        SinkKeyed();
      } else {
        SinkCompared();
      }
    }
    return 0;
  }

  // node's total has changed; if it is queued its entry takes the new key
  // without moving (the heap is not re-ordered).
  void TotalChanged(const Tnode* node) {
    const int32_t s = node->queueSlot;
    if (keyed_ && s >= 0 && s < count_ && items_[s].node == node) items_[s].key = node->total;
  }

  // Entry i of the heap array (tests look at the heap's shape).
  Tnode* Item(int32_t i) const { return items_.at(static_cast<size_t>(i)).node; }

 private:
  struct Entry {
    int32_t key;  // the node's total (keyed queues only)
    Tnode* node;
  };

  void Place(int32_t i, Entry e) {
    items_[i] = e;
    e.node->queueSlot = i;
  }

  void PushKeyed(Tnode* node) {
    const Entry e{node->total, node};
    int32_t i = count_;
    while (i > 0) {
      const int32_t p = (i - 1) / 2;
      if (!(e.key < items_[p].key)) break;  // the parent comes out no later
      Place(i, items_[p]);
      i = p;
    }
    Place(i, e);
  }

  void SinkKeyed() {
    Entry* const items = items_.data();
    const Entry moving = items[count_];
    const int32_t n = count_;
    int32_t i = 0;
    for (;;) {
      const int32_t l = 2 * i + 1;
      if (l >= n) break;
      // The smaller child, the left one on a tie; it rises only if strictly
      // smaller than the entry sinking.
      const int32_t c = (l + 1 < n && items[l + 1].key < items[l].key) ? l + 1 : l;
      if (!(items[c].key < moving.key)) break;
      Place(i, items[c]);
      i = c;
    }
    Place(i, moving);
  }

  // Any other comparator: the rules as they stand, through the callback.
  void PushCompared(Tnode* node) {
    int32_t i = count_;
    while (i > 0) {
      const int32_t p = (i - 1) / 2;
      if (compare_(items_[p].node, node) >= 0) break;
      items_[i] = items_[p];
      i = p;
    }
    items_[i] = {0, node};
  }

  void SinkCompared() {
    const Entry moving = items_[count_];
    const int32_t n = count_;
    int32_t i = 0;
    for (;;) {
      const int32_t l = 2 * i + 1, r = l + 1;
      int32_t m = i;
      Tnode* best = moving.node;
      if (l < n && compare_(items_[l].node, best) > 0) { m = l; best = items_[l].node; }
      if (r < n && compare_(items_[r].node, best) > 0) { m = r; }
      if (m == i) break;
      items_[i] = items_[m];
      i = m;
    }
    items_[i] = moving;
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool keyed_ = false;  // compare_ is CompareNodes: keys cached in the entries
  TNodeCompare compare_ = nullptr;
  TNodeRelease release_ = nullptr;
  std::vector<Entry> items_;  // the heap: children of i at 2i + 1 and 2i + 2
};
