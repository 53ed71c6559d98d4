// Path search layer: routes over the map grid.
// TMyQueue: a first-in first-out queue of fixed capacity (a ring buffer).
// Units keep their queued orders (capacity 20) and their route (capacity 5000)
// in one each; the path search hands its waypoints back in one.
//
// The capacity is a limit, not an allocation: storage grows on demand up to
// the capacity, so an idle unit's empty queues cost a few bytes. A push into a
// full queue is refused and the element stays with the caller.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/FUtils.h"

template <typename T>
class TMyQueue {
 public:
  explicit TMyQueue(int32_t capacity = 0) : capacity_(capacity) {
    if (capacity < 0) RaiseRangeError();
  }

  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  // False when the queue is full; the element is then not stored.
  bool Push(const T& element) { return Emplace(element); }
  bool Push(T&& element) { return Emplace(std::move(element)); }

  // Takes out the oldest element; none when the queue is empty.
  std::optional<T> Pop() {
    if (count_ <= 0) return std::nullopt;
    std::optional<T> out(std::move(items_[head_]));
    items_[head_] = T{};
    count_ -= 1;
    head_ = head_ + 1 == Slots() ? 0 : head_ + 1;
    return out;
  }

  // The oldest element, or nullptr when the queue is empty. The pointer is
  // valid until the next Push, Pop or Clear.
  T* Peek() { return count_ > 0 ? &items_[head_] : nullptr; }
  const T* Peek() const { return count_ > 0 ? &items_[head_] : nullptr; }

  // The i-th oldest element, i in 0 .. Count() - 1; "Range check error" otherwise.
  T& At(int32_t i) {
    if (i < 0 || i >= count_) RaiseRangeError();
    return items_[Slot(i)];
  }
  const T& At(int32_t i) const { return const_cast<TMyQueue*>(this)->At(i); }

  // Drops every element and gives the storage back.
  void Clear() {
    std::vector<T>().swap(items_);
    count_ = 0;
    head_ = 0;
  }

 private:
  int32_t Slots() const { return static_cast<int32_t>(items_.size()); }
  int32_t Slot(int32_t i) const {
    const int32_t s = head_ + i;
    return s >= Slots() ? s - Slots() : s;
  }

  template <typename U>
  bool Emplace(U&& element) {
    if (count_ >= capacity_) return false;
    if (count_ == Slots()) Grow();
    items_[Slot(count_)] = std::forward<U>(element);
    count_ += 1;
    return true;
  }

  // Doubles the storage (at most to the capacity) and unwraps the ring so the
  // oldest element sits at slot 0.
  void Grow() {
    const int64_t wanted = std::max<int64_t>(4, int64_t{Slots()} * 2);
    std::vector<T> bigger(static_cast<size_t>(std::min<int64_t>(wanted, capacity_)));
    for (int32_t i = 0; i < count_; ++i) bigger[i] = std::move(items_[Slot(i)]);
    items_.swap(bigger);
    head_ = 0;
  }

  std::vector<T> items_;  // ring storage, size <= capacity_
  int32_t capacity_ = 0;  // fixed at creation
  int32_t count_ = 0;     // number of elements
  int32_t head_ = 0;      // slot of the oldest element
};
