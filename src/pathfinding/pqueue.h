// Path search layer: routes over the map grid.
// TpQueue: the open queue of the path search, a binary min-heap of node
// references with a fixed capacity. It does not own the nodes.
//
// Order and ties are part of the game's behaviour (they decide which of two
// equally good routes a unit takes): a child rises only past a parent that
// must come out strictly later, and while sinking the left child wins over an
// equal right one. Equal keys therefore leave in an order set by the heap's
// shape, not by arrival.
//
// With CompareNodes as its comparator the queue keeps a copy of each node's
// total in an array beside the entries, so the heap's hot loops compare
// neighbouring integers instead of chasing node pointers. Whoever changes the
// total of a queued node then calls TotalChanged: the entry's key follows, its
// place does not change. Node.queueSlot is the queue's note of where it put
// each node.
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
    out = items_[0];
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
    if (keyed_ && s >= 0 && s < count_ && items_[s] == node) keys_[s] = node->total;
  }

  // Entry i of the heap array (tests look at the heap's shape).
  Tnode* Item(int32_t i) const { return items_.at(static_cast<size_t>(i)); }

 private:
  void PushKeyed(Tnode* node) {
    Tnode** const items = items_.data();
    int32_t* const keys = keys_.data();
    const int32_t key = node->total;
    size_t i = static_cast<size_t>(count_);
    while (i > 0) {
      const size_t p = (i - 1) / 2;
      if (!(key < keys[p])) break;  // the parent comes out no later
      keys[i] = keys[p];
      items[i] = items[p];
      items[i]->queueSlot = static_cast<int32_t>(i);
      i = p;
    }
    keys[i] = key;
    items[i] = node;
    node->queueSlot = static_cast<int32_t>(i);
  }

  void SinkKeyed() {
    Tnode** const items = items_.data();
    int32_t* const keys = keys_.data();
    const size_t n = static_cast<size_t>(count_);
    Tnode* const moving = items[n];
    const int32_t key = keys[n];
    keys[n] = INT32_MAX;  // the slot just vacated joins the sentinels
    size_t i = 0;
    for (;;) {
      // The smaller child, the left one on a tie; it rises only if strictly
      // smaller than the entry sinking. Past the last entry every key is
      // INT32_MAX, which never rises: no bounds test is needed.
      // The child's key is picked from the pair already loaded, not loaded
      // again: the descent is a chain of dependent loads, one per level.
      const size_t l = 2 * i + 1;
      const int32_t kl = keys[l], kr = keys[l + 1];
      const bool right = kr < kl;
      const size_t c = l + right;
      const int32_t kc = right ? kr : kl;
      if (!(kc < key)) break;
      keys[i] = kc;
      items[i] = items[c];
      items[i]->queueSlot = static_cast<int32_t>(i);
      i = c;
    }
    keys[i] = key;
    items[i] = moving;
    moving->queueSlot = static_cast<int32_t>(i);
  }

  // Any other comparator: the rules as they stand, through the callback.
  void PushCompared(Tnode* node) {
    int32_t i = count_;
    while (i > 0) {
      const int32_t p = (i - 1) / 2;
      if (compare_(items_[p], node) >= 0) break;
      items_[i] = items_[p];
      i = p;
    }
    items_[i] = node;
  }

  void SinkCompared() {
    Tnode* const moving = items_[count_];
    const int32_t n = count_;
    int32_t i = 0;
    for (;;) {
      const int32_t l = 2 * i + 1, r = l + 1;
      int32_t m = i;
      Tnode* best = moving;
      if (l < n && compare_(items_[l], best) > 0) {
        m = l;
        best = items_[l];
      }
      if (r < n && compare_(items_[r], best) > 0) {
        m = r;
      }
      if (m == i) break;
      items_[i] = items_[m];
      i = m;
    }
    items_[i] = moving;
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool keyed_ = false;  // compare_ is CompareNodes: totals cached in keys_
  TNodeCompare compare_ = nullptr;
  TNodeRelease release_ = nullptr;
  std::vector<Tnode*> items_;  // the heap: children of i at 2i + 1 and 2i + 2
  std::vector<int32_t> keys_;  // keys_[i]: the total of items_[i] (keyed queues)
};
