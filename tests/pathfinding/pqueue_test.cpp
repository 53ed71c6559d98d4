#include "pathfinding/pqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

void NoRelease(Tnode**) {}

// Nodes with the given totals; x holds the push position so ties can be told apart.
std::deque<Tnode> MakeNodes(const std::vector<int32_t>& totals) {
  std::deque<Tnode> nodes;
  for (size_t i = 0; i < totals.size(); ++i)
    nodes.push_back(Tnode{static_cast<int32_t>(i), 0, totals[i], 0, 0, -1, nullptr});
  return nodes;
}

std::vector<int32_t> PopAllX(TpQueue& q) {
  std::vector<int32_t> xs;
  Tnode* n = nullptr;
  while (q.Pop(n) == 0) xs.push_back(n->x);
  return xs;
}

TEST(OpenQueue, SmallestTotalFirstWithTheHeapsTieBreaks) {
  struct Case {
    const char* what;
    std::vector<int32_t> totals;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {"plain order", {5, 3, 3, 1}, {3, 1, 2, 0}},
      // Equal to its parent, a new entry stays below it; after the root leaves,
      // the last entry takes the root and equal children do not displace it.
      {"equal keys leave by the heap's shape", {5, 5, 5}, {0, 2, 1}},
      // While sinking, the left child wins over an equal right one.
      {"left child wins a tie", {1, 3, 3, 9}, {0, 1, 2, 3}},
      {"equal keys, longer", {2, 2, 2, 2, 2, 2}, {0, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::deque<Tnode> nodes = MakeNodes(c.totals);
    TpQueue q;
    q.Init(8, 8, NoRelease, CompareNodes);
    for (Tnode& n : nodes) ASSERT_EQ(q.Push(&n), 0);
    EXPECT_EQ(PopAllX(q), c.order);
    EXPECT_EQ(q.Count(), 0);
  }
}

TEST(OpenQueue, SizedForTheGridAndRefusesWhenFull) {
  TpQueue q;
  q.Init(320, 320, NoRelease, CompareNodes);
  EXPECT_EQ(q.Capacity(), 12800);
  std::vector<Tnode> nodes(12801);
  for (int i = 0; i < 12800; ++i) {
    nodes[i].total = 12800 - i;  // every push rises to the root
    ASSERT_EQ(q.Push(&nodes[i]), 0);
  }
  nodes[12800].total = -1;
  EXPECT_EQ(q.Push(&nodes[12800]), -1);
  EXPECT_EQ(q.Count(), 12800);
  Tnode* first = nullptr;
  ASSERT_EQ(q.Pop(first), 0);
  EXPECT_EQ(first, &nodes[12799]);  // the refused node was not stored

  TpQueue tiny;
  tiny.Init(2, 3, NoRelease, CompareNodes);  // 6 div 8
  EXPECT_EQ(tiny.Capacity(), 0);
  EXPECT_EQ(tiny.Push(&nodes[0]), -1);
}

TEST(OpenQueue, PopOfTheLastEntryAndOfAnEmptyQueue) {
  TpQueue q;
  q.Init(8, 8, NoRelease, CompareNodes);
  Tnode a{1, 1, 10, 0, 0, -1, nullptr};
  Tnode* out = &a;
  EXPECT_EQ(q.Pop(out), -1);
  EXPECT_EQ(out, &a);  // untouched
  Tnode b{2, 2, 20, 0, 0, -1, nullptr};
  ASSERT_EQ(q.Push(&b), 0);
  out = nullptr;
  EXPECT_EQ(q.Pop(out), 0);
  EXPECT_EQ(out, &b);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Pop(out), -1);
}

std::vector<Tnode*> Released;
void RecordRelease(Tnode** entry) { Released.push_back(*entry); }
int LargestFirst(const Tnode* a, const Tnode* b) { return CompareNodes(b, a); }

TEST(OpenQueue, ClearReleasesInIndexOrderAndUsesTheGivenComparator) {
  std::deque<Tnode> nodes = MakeNodes({4, 9, 1, 7});
  TpQueue q;
  q.Init(8, 8, RecordRelease, LargestFirst);
  for (Tnode& n : nodes) q.Push(&n);
  // Max-heap built by pushes of 4, 9, 1, 7: [9, 7, 1, 4].
  std::vector<Tnode*> heap;
  for (int i = 0; i < q.Count(); ++i) heap.push_back(q.Item(i));
  EXPECT_EQ(heap, (std::vector<Tnode*>{&nodes[1], &nodes[3], &nodes[2], &nodes[0]}));
  Released.clear();
  q.Clear();
  EXPECT_EQ(Released, heap);
  EXPECT_EQ(q.Count(), 0);
  for (Tnode& n : nodes) q.Push(&n);
  EXPECT_EQ(PopAllX(q), (std::vector<int32_t>{1, 3, 0, 2}));
}

// With CompareNodes the queue caches totals; lowering a queued node's total
// and reporting it must give exactly the order of a queue that reads every
// total afresh, the heap left as it is.
TEST(OpenQueue, CachedTotalsFollowChangesWithoutReordering) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> total(0, 40), op(0, 9);
  std::vector<Tnode> a(3000), b(3000);
  TpQueue cached, fresh;
  cached.Init(64, 64, NoRelease, CompareNodes);
  fresh.Init(64, 64, NoRelease, [](const Tnode* x, const Tnode* y) { return CompareNodes(x, y); });
  std::vector<int32_t> queued;  // indices pushed and not yet popped
  size_t next = 0;
  for (int step = 0; step < 6000; ++step) {
    const int o = op(rng);
    if (o < 5 && next < a.size()) {
      a[next].x = b[next].x = static_cast<int32_t>(next);
      a[next].total = b[next].total = total(rng);
      ASSERT_EQ(cached.Push(&a[next]), fresh.Push(&b[next]));
      queued.push_back(static_cast<int32_t>(next));
      ++next;
    } else if (o < 8 && !queued.empty()) {
      const int32_t k = queued[rng() % queued.size()];
      const int32_t lower = a[k].total - 1 - static_cast<int32_t>(rng() % 5);
      a[k].total = b[k].total = lower;
      cached.TotalChanged(&a[k]);
    } else {
      Tnode* x = nullptr;
      Tnode* y = nullptr;
      ASSERT_EQ(cached.Pop(x), fresh.Pop(y));
      if (x == nullptr) continue;
      ASSERT_EQ(x->x, y->x) << "step " << step;
      queued.erase(std::find(queued.begin(), queued.end(), x->x));
      cached.TotalChanged(x);  // no longer queued: nothing happens
    }
    ASSERT_EQ(cached.Count(), fresh.Count());
  }
  EXPECT_GT(next, 2000u);
}

TEST(OpenQueue, InitChecksTheGridProduct) {
  TpQueue q;
  EXPECT_THROW(q.Init(65536, 65536, NoRelease, CompareNodes), std::overflow_error);
  EXPECT_THROW(q.Init(-8, 8, NoRelease, CompareNodes), std::out_of_range);
}

TEST(SearchNode, UpdateCostsFromParentAndGoal) {
  struct Case {
    TgridPoint at;
    bool hasParent;
    TgridPoint parentAt;
    int32_t parentCost;
    TgridPoint goal;
    int32_t cost, estimate;
  };
  const Case cases[] = {
      {{10, 10}, false, {}, 0, {13, 6}, 0, 35},
      {{10, 10}, true, {9, 10}, 20, {10, 10}, 25, 0},    // straight along x
      {{10, 10}, true, {10, 11}, 20, {12, 10}, 25, 10},  // straight along y
      {{10, 10}, true, {9, 9}, 20, {0, 0}, 27, 100},     // diagonal
      {{10, 10}, true, {11, 9}, 0, {10, 20}, 7, 50},
  };
  for (const Case& c : cases) {
    Tnode parent{c.parentAt.x, c.parentAt.y, 0, c.parentCost, 0, -1, nullptr};
    Tnode n{c.at.x, c.at.y, -1, -1, -1, -1, c.hasParent ? &parent : nullptr};
    UpdateCosts(n, c.goal);
    EXPECT_EQ(n.cost, c.cost) << PointToStr(c.at);
    EXPECT_EQ(n.estimate, c.estimate) << PointToStr(c.at);
    EXPECT_EQ(n.total, c.cost + c.estimate) << PointToStr(c.at);
  }
  Tnode far{0, 0, 0, 0, 0, -1, nullptr};
  EXPECT_THROW(UpdateCosts(far, {500'000'000, 0}), std::overflow_error);  // 5 x distance
  Tnode parent{0, 0, 0, INT_MAX - 4, 0, -1, nullptr};
  Tnode child{1, 0, 0, 0, 0, -1, &parent};
  EXPECT_THROW(UpdateCosts(child, {1, 0}), std::overflow_error);
}

TEST(SearchNode, CompareNodesPutsTheSmallerTotalFirst) {
  Tnode a{0, 0, 3, 0, 0, -1, nullptr}, b{0, 0, 5, 0, 0, -1, nullptr}, c{0, 0, 3, 0, 0, -1, nullptr};
  EXPECT_EQ(CompareNodes(&a, &b), 1);
  EXPECT_EQ(CompareNodes(&b, &a), -1);
  EXPECT_EQ(CompareNodes(&a, &c), 0);
}

}  // namespace
