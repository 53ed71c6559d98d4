/*
 * Checks a bounded first-in, first-out queue: order across the wrap, refusal when full, answers
 * when empty, growth, move-only elements and object size. Push reports a refusal as false and Pop
 * returns an empty optional when nothing is left, so loops here fill or drain a queue until the
 * call itself says stop. Each test builds its own queues, so none depends on another.
 */
#include "pathfinding/myQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stops at the empty optional, not at a value, so an element equal to 0 does not end the loop
// early.
template <typename T>
std::vector<T> Drain(TMyQueue<T>& q) {
  std::vector<T> out;
  while (auto e = q.Pop()) out.push_back(*e);
  return out;
}

TEST(MyQueue, PopsInArrivalOrderAcrossTheWrap) {
  TMyQueue<char> q(3);
  for (char c : {'a', 'b', 'c'}) EXPECT_TRUE(q.Push(c));
  EXPECT_EQ(q.Pop(), 'a');
  EXPECT_TRUE(q.Push('d'));  // goes into the slot 'a' had
  EXPECT_EQ(q.Count(), 3);
  // At counts from the current front, not from a storage slot: with 'a' gone, 'b' is index 0.
  EXPECT_EQ(q.At(0), 'b');
  EXPECT_EQ(q.At(2), 'd');
  EXPECT_EQ(Drain(q), (std::vector<char>{'b', 'c', 'd'}));
}

TEST(MyQueue, FullQueueRefusesUntilOnePopped) {
  TMyQueue<int> q(20);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(q.Push(i));
  EXPECT_FALSE(q.Push(99));
  EXPECT_EQ(q.Count(), 20);
  EXPECT_EQ(q.Pop(), 0);
  EXPECT_TRUE(q.Push(20));
  EXPECT_FALSE(q.Push(21));
  // The refused 99 and 21 must leave no trace: 0 went out and 20 came in, so 1 to 20 remain.
  std::vector<int> want;
  for (int i = 1; i <= 20; ++i) want.push_back(i);
  EXPECT_EQ(Drain(q), want);

  TMyQueue<int> none(0);
  EXPECT_FALSE(none.Push(1));
  EXPECT_TRUE(none.IsEmpty());
}

TEST(MyQueue, EmptyQueueGivesNoElement) {
  TMyQueue<int> q(5);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Peek(), nullptr);
  EXPECT_FALSE(q.Pop().has_value());
  EXPECT_THROW(q.At(0), std::out_of_range);
  q.Push(7);
  ASSERT_NE(q.Peek(), nullptr);
  EXPECT_EQ(*q.Peek(), 7);
  EXPECT_EQ(q.Count(), 1);  // Peek leaves it in
  EXPECT_EQ(q.Pop(), 7);
  EXPECT_EQ(q.Peek(), nullptr);
  EXPECT_FALSE(q.Pop().has_value());
  EXPECT_THROW(TMyQueue<int>(-1), std::out_of_range);
}

// Storage grows while the ring is wrapped: the order must survive every growth.
TEST(MyQueue, GrowingStorageKeepsOrderWhileWrapped) {
  TMyQueue<int> q(5000);
  int next_in = 0, next_out = 0;
  // Each round adds a net 25, so 150 rounds leave 3750 elements (5550 in, 1800 out), below the
  // capacity, and no Push here may fail.
  for (int round = 0; round < 150; ++round) {
    for (int i = 0; i < 37; ++i) ASSERT_TRUE(q.Push(next_in++));
    for (int i = 0; i < 12; ++i) ASSERT_EQ(q.Pop(), next_out++);
  }
  while (q.Push(next_in)) ++next_in;
  EXPECT_EQ(q.Count(), 5000);
  EXPECT_EQ(next_in - next_out, 5000);
  while (auto e = q.Pop()) ASSERT_EQ(*e, next_out++);
  EXPECT_EQ(next_out, next_in);
}

// Elements the queue holds move in and out; a refused element stays with the caller.
TEST(MyQueue, MoveOnlyElementsAndClear) {
  TMyQueue<std::unique_ptr<std::string>> q(2);
  auto a = std::make_unique<std::string>("a");
  EXPECT_TRUE(q.Push(std::move(a)));
  EXPECT_TRUE(q.Push(std::make_unique<std::string>("b")));
  auto c = std::make_unique<std::string>("c");
  EXPECT_FALSE(q.Push(std::move(c)));
  // std::move is only a cast, so a refusing Push must not have taken the pointer; c is pushed
  // again below.
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(*c, "c");
  auto first = q.Pop();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(**first, "a");
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Capacity(), 2);
  EXPECT_TRUE(q.Push(std::move(c)));
  EXPECT_EQ(**q.Peek(), "c");
}

// An idle unit holds two empty queues of capacity 20 and 5000.
TEST(MyQueue, EmptyQueueHoldsNoStorage) {
  // sizeof counts the object alone, so this bound holds whatever the capacity.
  static_assert(sizeof(TMyQueue<std::pair<int, int>>) <= 40);
  TMyQueue<std::pair<int, int>> path(5000);
  EXPECT_EQ(path.Capacity(), 5000);
  EXPECT_TRUE(path.IsEmpty());
}

}  // namespace
