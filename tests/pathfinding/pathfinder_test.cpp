#include "pathfinding/pathfinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "map/Fmap.h"
#include "pathfinding/pathfinder_local.h"

namespace {

constexpr int32_t N = 320;

std::string Str(const std::vector<TgridPoint>& route) {
  std::string s;
  for (const TgridPoint& p : route) s += "(" + PointToStr(p) + ") ";
  return s;
}

std::vector<TgridPoint> Drain(TMyQueue<TgridPoint> q) {
  std::vector<TgridPoint> out;
  while (auto p = q.Pop()) out.push_back(*p);
  return out;
}

Tmap Grid(int32_t width, int32_t height) {
  Tmap m;
  m.Width = width;
  m.Height = height;
  m.Tiles.assign(static_cast<size_t>(width) * height, TMapTile{});
  return m;
}

// The search knows a unit only by its address, comparing it with the tiles'
// occupants and never reading it: distinct addresses stand for units here.
TUnit* UnitId(int k) {
  alignas(std::max_align_t) static std::byte ids[8][alignof(std::max_align_t)];
  return reinterpret_cast<TUnit*>(ids[k]);
}

// A unit to route: who it is, how wide, where it stands.
struct Walker {
  TUnit* id;
  int32_t size;
  TgridPoint cell;
};

bool Same(const std::vector<TgridPoint>& a, const std::vector<TgridPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SamePoint(a[i], b[i])) return false;
  return true;
}

// The search followed rule by rule over map, with fresh per-search state:
// the oracle for the shortcuts Tpathfinder takes. capacity is the open queue's.
struct Reference {
  std::vector<TgridPoint> route;
  TgridPoint end;
  int32_t expanded = 0;
};

Reference ReferenceFindPath(const Tmap& map, const Walker& unit, TgridPoint goal, int32_t capacity) {
  enum Mark { Unseen, Open, Closed };
  const int32_t w = map.Width, h = map.Height;
  std::vector<Tnode> nodes(static_cast<size_t>(w) * h);
  std::vector<Mark> marks(nodes.size(), Unseen);
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) nodes[x * h + y] = Tnode{x, y, 0, 0, 0, -1, nullptr};
  Tenv env(map, w, h);
  env.Bind(unit.id, unit.size);
  TpQueue open;
  // Through a comparator of its own the queue reads every total afresh.
  open.Init(
      capacity, 8, [](Tnode**) {}, [](const Tnode* a, const Tnode* b) { return CompareNodes(a, b); });

  Reference ref;
  const TgridPoint start = unit.cell;
  Tnode* first = &nodes[start.x * h + start.y];
  first->parent = nullptr;
  UpdateCosts(*first, goal);
  marks[start.x * h + start.y] = Open;
  open.Push(first);
  Tnode* best = first;
  bool reached = SamePoint(start, goal);
  while (open.Count() > 0 && !reached) {
    Tnode* cur = nullptr;
    open.Pop(cur);
    ++ref.expanded;
    marks[cur->x * h + cur->y] = Closed;
    reached = SamePoint(PointOf(*cur), goal);
    if (reached) continue;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const TgridPoint np{cur->x + dx, cur->y + dy};
        if (!env.CanStep(*cur, np)) continue;
        const int i = np.x * h + np.y;
        if (marks[i] == Closed) continue;
        Tnode& n = nodes[i];
        const int32_t old_cost = n.cost;
        Tnode* old_parent = n.parent;
        n.parent = cur;
        UpdateCosts(n, goal);
        if (marks[i] != Open) {
          open.Push(&n);
          marks[i] = Open;
        } else if (n.cost >= old_cost) {
          n.parent = old_parent;
          UpdateCosts(n, goal);
        }
        if (best->estimate > n.estimate) best = &n;
      }
  }
  ref.end = PointOf(*best);
  std::vector<TgridPoint> corners = CollectCorners(best);
  ref.route.assign(corners.begin() + 1, corners.end());
  return ref;
}

class PathSearch : public ::testing::Test {
 protected:
  // Unit k of the given footprint standing on cell c, its footprint (as far as
  // it lies on the grid) marked as its own.
  Walker Place(TgridPoint c, int32_t size = 1, int k = 0) {
    Mark(c, size, UnitId(k));
    return {UnitId(k), size, c};
  }
  void Unplace(const Walker& u) { Mark(u.cell, u.size, nullptr); }
  void Mark(TgridPoint c, int32_t size, TUnit* occupant) {
    map_.At(c.x, c.y).Occupant = occupant;
    ForFootprintOnGrid(c, size, [&](int32_t x, int32_t y) { map_.Tile(x, y).Occupant = occupant; });
  }
  // The cell and the footprint of that size at it lie on the grid, unoccupied.
  bool Free(TgridPoint c, int32_t size) const {
    const int64_t x0 = int64_t{c.x} - size / 2, y0 = int64_t{c.y} - size / 2;
    if (size > 0 && (x0 < 0 || y0 < 0 || x0 + size > map_.Width || y0 + size > map_.Height)) return false;
    bool free = !map_.Tile(c.x, c.y).Occupied();
    ForFootprintOnGrid(c, size, [&](int32_t x, int32_t y) { free = free && !map_.Tile(x, y).Occupied(); });
    return free;
  }
  template <class F>
  void ForFootprintOnGrid(TgridPoint c, int32_t size, F&& f) const {
    const int64_t x0 = int64_t{c.x} - size / 2, y0 = int64_t{c.y} - size / 2;
    for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x0 + size, map_.Width); ++x)
      for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y0 + size, map_.Height); ++y)
        f(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  void Block(int32_t x, int32_t y) { map_.At(x, y).Occupant = UnitId(7); }
  void BlockRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y) Block(x, y);
  }
  // The border of the rectangle only.
  void BlockRing(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    BlockRect(x0, y0, x1, y0);
    BlockRect(x0, y1, x1, y1);
    BlockRect(x0, y0, x0, y1);
    BlockRect(x1, y0, x1, y1);
  }
  std::vector<TgridPoint> Route(const Walker& u, TgridPoint goal) {
    return Drain(pf_.FindPath(u.id, u.size, u.cell, goal));
  }
  TsearchState& State() { return pf_.State(); }

  // Every segment of the route is a straight or diagonal run over cells the
  // unit may stand on, without cutting corners, inside the margin; the
  // waypoints are exactly the turns.
  void ExpectWalkable(const Walker& u, const std::vector<TgridPoint>& route) {
    Tenv env(map_, map_.Width, map_.Height);
    env.Bind(u.id, u.size);
    TgridPoint at = u.cell;
    TgridPoint last_dir{0, 0};
    for (const TgridPoint& w : route) {
      const TgridPoint dir = StepDirection(w, at);
      ASSERT_FALSE(SamePoint(dir, {0, 0})) << Str(route);
      ASSERT_FALSE(SamePoint(dir, last_dir)) << "not a turn at " << PointToStr(at) << ": " << Str(route);
      while (!SamePoint(at, w)) {
        ASSERT_TRUE(SamePoint(StepDirection(w, at), dir)) << "not a straight run to " << PointToStr(w);
        const TgridPoint next{at.x + dir.x, at.y + dir.y};
        Tnode from{at.x, at.y, 0, 0, 0, -1, nullptr};
        ASSERT_TRUE(env.CanStep(from, next)) << PointToStr(at) << " -> " << PointToStr(next) << ": " << Str(route);
        at = next;
      }
      last_dir = dir;
    }
  }

  Tmap map_ = Grid(N, N);
  Tpathfinder pf_{map_, N, N};
};

TEST_F(PathSearch, RoutesAreTheirTurningPoints) {
  struct Case {
    const char* what;
    TgridPoint start, goal;
    std::vector<TgridPoint> route;
  };
  const Case cases[] = {
      {"start is the goal", {10, 10}, {10, 10}, {}},
      {"straight along x", {10, 10}, {20, 10}, {{20, 10}}},
      {"straight along y, downward", {40, 40}, {40, 31}, {{40, 31}}},
      {"free diagonal", {10, 10}, {15, 15}, {{15, 15}}},
      {"diagonal, then straight", {10, 10}, {20, 15}, {{15, 15}, {20, 15}}},
      {"goal inside the low margin", {10, 50}, {2, 50}, {{5, 50}}},
      {"goal inside the high margin", {300, 50}, {318, 50}, {{314, 50}}},
      {"goal outside the grid", {10, 10}, {-50, 10}, {{5, 10}}},
      {"start one cell inside the margin", {4, 50}, {20, 50}, {{20, 50}}},
      {"start too deep in the margin to move", {3, 50}, {20, 50}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walker u = Place(c.start);
    const std::vector<TgridPoint> route = Route(u, c.goal);
    EXPECT_TRUE(Same(route, c.route)) << Str(route);
    Unplace(u);
  }
}

TEST_F(PathSearch, CorridorWithOneTurn) {
  BlockRect(5, 5, 40, 40);
  for (int32_t x = 10; x <= 20; ++x) map_.At(x, 10).Occupant = nullptr;  // east ...
  for (int32_t y = 10; y <= 25; ++y) map_.At(20, y).Occupant = nullptr;  // ... then north
  const Walker u = Place({10, 10});
  EXPECT_TRUE(Same(Route(u, {20, 25}), {{20, 10}, {20, 25}}));
}

TEST_F(PathSearch, AroundAWall) {
  BlockRect(15, 2, 15, 18);
  const Walker u = Place({10, 10});
  const std::vector<TgridPoint> route = Route(u, {20, 10});
  ASSERT_FALSE(route.empty());
  EXPECT_TRUE(SamePoint(route.back(), {20, 10}));
  EXPECT_GE(route.size(), 2u);
  ExpectWalkable(u, route);
  EXPECT_TRUE(Same(route, ReferenceFindPath(map_, u, {20, 10}, 12800).route));
}

TEST_F(PathSearch, NoCornerCutting) {
  struct Case {
    const char* what;
    std::vector<TgridPoint> blocked;
  };
  const Case cases[] = {
      {"both corners blocked", {{11, 10}, {10, 11}}},
      {"one corner blocked", {{11, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_ = Grid(N, N);
    for (const TgridPoint& b : c.blocked) Block(b.x, b.y);
    const Walker u = Place({10, 10});
    const std::vector<TgridPoint> route = Route(u, {11, 11});  // the diagonal cell itself is free
    ASSERT_FALSE(route.empty());
    EXPECT_TRUE(SamePoint(route.back(), {11, 11}));
    EXPECT_GE(route.size(), 2u) << Str(route);
    ExpectWalkable(u, route);
  }
}

TEST_F(PathSearch, UnreachableGoalLeadsToTheNearestReachedCell) {
  struct Rect {
    int32_t x0, y0, x1, y1;
  };
  struct Case {
    const char* what;
    std::vector<Rect> walls;
    int32_t size;
    TgridPoint start, goal, end;
  };
  const Case cases[] = {
      {"beyond a wall across the map", {{20, 0, 20, N - 1}}, 1, {10, 10}, {30, 12}, {19, 12}},
      {"on an occupied cell", {{25, 10, 25, 10}}, 1, {10, 10}, {25, 10}, {24, 10}},
      {"size 1: margin of 5", {}, 1, {50, 50}, {50, 0}, {50, 5}},
      {"size 2: margin of 6", {}, 2, {50, 50}, {319, 50}, {313, 50}},
      {"size 3: margin of 6", {}, 3, {50, 50}, {50, 1}, {50, 6}},
      {"size 4: margin of 7", {}, 4, {50, 50}, {0, 50}, {7, 50}},
      {"size 4: high margin", {}, 4, {50, 50}, {50, 319}, {50, 312}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_ = Grid(N, N);
    for (const Rect& r : c.walls) BlockRect(r.x0, r.y0, r.x1, r.y1);
    const Walker u = Place(c.start, c.size);
    const std::vector<TgridPoint> route = Route(u, c.goal);
    ASSERT_FALSE(route.empty());
    EXPECT_TRUE(SamePoint(route.back(), c.end)) << Str(route);
    ExpectWalkable(u, route);
  }
}

TEST_F(PathSearch, NearestAmongEqualsIsTheFirstReached) {
  // The goal sits in a closed ring; four cells outside it are equally near.
  BlockRing(28, 28, 32, 32);
  const Walker u = Place({10, 30});
  const Reference ref = ReferenceFindPath(map_, u, {30, 30}, 12800);
  EXPECT_TRUE(SamePoint(ref.end, {27, 30}));
  EXPECT_TRUE(Same(Route(u, {30, 30}), ref.route));
}

// A goal that can never be entered (a unit stands on it, or it lies in the
// border margin or off the grid): the search stops once it has expanded a
// cell as near the goal as any usable cell can be, instead of exploring the
// whole reachable grid, and the route is the one the full search gives.
TEST_F(PathSearch, AGoalThatCannotBeEnteredEndsTheSearchWhenNothingNearerCanCome) {
  struct Case {
    const char* what;
    TgridPoint goal;
    bool blockGoal;
    int32_t most;
  };
  const Case cases[] = {
      {"a unit on the goal", {90, 70}, true, 2000},
      {"in the margin", {90, 2}, false, 2000},
      {"off the grid", {-40, 70}, false, 2000},
      {"next to the start", {51, 50}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_ = Grid(N, N);
    BlockRect(60, 40, 60, 80);  // a wall on the way
    if (c.blockGoal) Block(c.goal.x, c.goal.y);
    const Walker u = Place({50, 50});
    const Reference ref = ReferenceFindPath(map_, u, c.goal, 12800);
    EXPECT_GT(ref.expanded, 50'000) << "the rules explore the whole grid";
    EXPECT_TRUE(Same(Route(u, c.goal), ref.route)) << "got " << Str(Route(u, c.goal)) << "\nwant " << Str(ref.route);
    EXPECT_LE(State().expanded, c.most);
  }
  // A goal that is free but walled off is not known to be out of reach: the
  // whole area is explored as before.
  map_ = Grid(N, N);
  BlockRing(88, 68, 92, 72);
  const Walker u = Place({50, 50});
  const Reference ref = ReferenceFindPath(map_, u, {90, 70}, 12800);
  EXPECT_TRUE(Same(Route(u, {90, 70}), ref.route));
  EXPECT_EQ(State().expanded, ref.expanded);
}

TEST_F(PathSearch, BigFootprintAvoidsOthersButNotItself) {
  const Walker u = Place({20, 20}, 3);                // occupies 19..21 x 19..21
  EXPECT_TRUE(Same(Route(u, {30, 20}), {{30, 20}}));  // its own cells do not block it

  Block(23, 20);  // touches the footprint at (22, 20)
  const std::vector<TgridPoint> route = Route(u, {30, 20});
  ASSERT_FALSE(route.empty());
  EXPECT_TRUE(SamePoint(route.back(), {30, 20}));
  EXPECT_GE(route.size(), 2u);
  ExpectWalkable(u, route);
  for (int32_t x = 22; x <= 24; ++x)
    for (int32_t y = 19; y <= 21; ++y)
      for (const TgridPoint& w : route) EXPECT_FALSE(SamePoint(w, {x, y})) << Str(route);

  // Boxed in by another unit: no step possible, the route is empty.
  map_ = Grid(N, N);
  const Walker boxed = Place({40, 40}, 2);  // 39..40
  BlockRect(38, 38, 41, 38);
  BlockRect(38, 41, 41, 41);
  BlockRect(38, 38, 38, 41);
  BlockRect(41, 38, 41, 41);
  EXPECT_TRUE(Route(boxed, {60, 60}).empty());
}

// Sizes -10 and -9 wrap the margin's (size + 10) to 0 and 1: no cells kept
// from the border, so routes run along the grid's edge, where neighbours lie
// outside the grid and must not be looked at.
TEST_F(PathSearch, RoutesWithoutMarginStayOnTheGrid) {
  struct Case {
    const char* what;
    int32_t grid, size;
    TgridPoint start, goal;
    std::vector<TgridPoint> route;
    int32_t expanded;
  };
  const Case cases[] = {
      {"from the corner", N, -10, {0, 0}, {5, 5}, {{5, 5}}, 6},
      {"to a goal beyond the edge: every cell expanded", N, -9, {160, 160}, {-1, 160}, {{0, 160}}, N * N},
      {"along the edge of a small grid", 4, -10, {1, 3}, {1, -1}, {{0, 2}, {0, 1}, {1, 0}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_ = Grid(c.grid, c.grid);
    Tpathfinder pf(map_, c.grid, c.grid);
    const Walker u = Place(c.start, c.size);
    const std::vector<TgridPoint> route = Drain(pf.FindPath(u.id, u.size, u.cell, c.goal));
    EXPECT_TRUE(Same(route, c.route)) << Str(route);
    EXPECT_EQ(pf.State().expanded, c.expanded);
  }
}

TEST_F(PathSearch, StartOutsideTheGridIsARangeError) {
  const Walker u = Place({10, 10});
  EXPECT_THROW(pf_.FindPath(u.id, 1, {-1, 10}, {20, 10}), std::out_of_range);
  EXPECT_THROW(pf_.FindPath(u.id, 1, {10, N}, {20, 10}), std::out_of_range);
  EXPECT_TRUE(Same(Route(u, {20, 10}), {{20, 10}}));
}

TEST_F(PathSearch, FarGoalsAreMeasuredWithOverflowChecks) {
  const Walker u = Place({10, 10});
  // Near the 32-bit limit the costs still fit: the search walks to the margin.
  EXPECT_TRUE(Same(Route(u, {429'400'000, 10}), {{314, 10}}));
  EXPECT_THROW(Route(u, {500'000'000, 10}), std::overflow_error);
  EXPECT_THROW(Route(u, {2'000'000'000, 10}), std::overflow_error);
}

TEST_F(PathSearch, MarksResetNearTheirLimit) {
  const Walker u = Place({10, 10});
  State().openMark = 0x7FFFFFF9;
  State().closedMark = 0x7FFFFFFA;
  EXPECT_TRUE(Same(Route(u, {20, 10}), {{20, 10}}));
  EXPECT_EQ(State().openMark, 0x7FFFFFFB);  // not yet
  EXPECT_EQ(State().closedMark, 0x7FFFFFFC);

  // Every cell looks expanded by the first search after a reset, unless the
  // reset clears the marks.
  std::fill(State().calcMap.marks.begin(), State().calcMap.marks.end(), 2);
  EXPECT_TRUE(Same(Route(u, {20, 10}), {{20, 10}}));
  EXPECT_EQ(State().openMark, 1);
  EXPECT_EQ(State().closedMark, 2);
  EXPECT_TRUE(Same(Route(u, {10, 20}), {{10, 20}}));
  EXPECT_EQ(State().openMark, 3);
  EXPECT_EQ(State().closedMark, 4);
}

TEST_F(PathSearch, CreationGivesEveryCellItsNode) {
  const Tmap small = Grid(7, 5);
  Tpathfinder search(small, 7, 5);
  TsearchState& pf = search.State();
  ASSERT_EQ(pf.calcMap.nodes.size(), 35u);
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 5; ++y) {
      EXPECT_EQ(pf.calcMap.Node(x, y).x, x);
      EXPECT_EQ(pf.calcMap.Node(x, y).y, y);
      EXPECT_EQ(pf.calcMap.Mark(x, y), 0);
    }
  EXPECT_EQ(pf.openMark, 1);
  EXPECT_EQ(pf.closedMark, 2);
  EXPECT_EQ(pf.openQueue.Capacity(), 4);
  EXPECT_EQ(State().openQueue.Capacity(), 12800);
  EXPECT_EQ(pf.env.Width(), 7);
  EXPECT_EQ(pf.env.Height(), 5);
  EXPECT_EQ(&pf.env.map, &small);
}

TEST(PathStages, CollectCornersKeepsStartTurnsAndEnd) {
  const std::vector<TgridPoint> cells = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 5}};
  std::vector<Tnode> chain(cells.size());
  for (size_t i = 0; i < cells.size(); ++i)
    chain[i] = Tnode{cells[i].x, cells[i].y, 0, 0, 0, -1, i == 0 ? nullptr : &chain[i - 1]};
  EXPECT_TRUE(Same(CollectCorners(&chain.back()), {{0, 0}, {2, 0}, {4, 2}, {4, 4}, {3, 5}}));
  EXPECT_TRUE(Same(CollectCorners(&chain[0]), {{0, 0}}));
}

TEST(PathStages, WaypointQueueDropsTheStartAndWhatDoesNotFit) {
  std::vector<TgridPoint> corners;
  for (int32_t i = 0; i < 6000; ++i) corners.push_back({i, -i});
  const std::vector<TgridPoint> route = Drain(ToWaypointQueue(corners));
  ASSERT_EQ(route.size(), 5000u);
  EXPECT_TRUE(SamePoint(route.front(), {1, -1}));
  EXPECT_TRUE(SamePoint(route.back(), {5000, -5000}));
  EXPECT_TRUE(ToWaypointQueue({{3, 3}}).IsEmpty());
}

// Footprint sizes over the whole range the unit loader accepts (any int32).
// The margin (size + 10) div 2 is summed unsigned, so it wraps: -10 and -9
// keep no cells from the border, -8 .. -1 from 1 to 4, 0 five, sizes below
// -10 or about as wide as the grid leave no usable cell at all. Wide
// footprints on a large grid are only the widest, which leave a few usable
// cells: narrower ones would make the step-by-step rules too slow there.
int32_t AnySize(std::mt19937& rng, int32_t grid) {
  static constexpr int32_t Edges[] = {INT32_MIN, INT32_MIN + 1,  -12,      -11, -10, -9, -8, -2, -1,
                                      0,         INT32_MAX - 10, INT32_MAX};
  auto in = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  switch (rng() % 5) {
    case 0: return Edges[rng() % std::size(Edges)];
    case 1: return in(-10, 0);
    case 2: return in(1, 4);                                                             // the game's own
    case 3: return grid <= 64 ? in(5, std::max(5, grid + 2)) : in(grid - 12, grid + 2);  // wide, up to no usable cell
    default: return static_cast<int32_t>(rng());
  }
}

// Random maps and grids, footprints of every size, starts anywhere and often
// at the edges (some overlapped by another unit), goals anywhere (some
// unreachable, in the margin, outside the grid, or so far that the costs leave
// 32 bits); one search object per grid, reused: every route and every
// overflow must match the rules followed one by one, and so must the number of
// nodes expanded, except that a search for a goal it can never enter may stop
// early (never later).
TEST_F(PathSearch, MatchesTheRulesOnRandomMaps) {
  std::mt19937 rng(20261215);
  struct Setting {
    int32_t width, height;
    double density;
    int32_t capacity;
    int searches;
  };
  const Setting settings[] = {
      {N, N, 0.0, 12800, 16},
      {N, N, 0.2, 12800, 24},
      {N, N, 0.35, 12800, 24},
      {N, N, 0.2, 16, 12},
      {N, N, 0.1, 200, 12},
      // Smaller grids, where footprints from none to wider than the grid all
      // move or stop, and routes run along the edges.
      {4, 4, 0.0, 2, 60},
      {4, 4, 0.2, 16, 60},
      {9, 5, 0.1, 5, 60},
      {1, 7, 0.0, 0, 10},
      {2, 2, 0.0, 4, 20},
      {16, 16, 0.25, 32, 80},
      {24, 13, 0.1, 312, 80},
      {40, 40, 0.05, 200, 60},
      {48, 33, 0.1, 198, 60},
  };
  for (const Setting& s : settings) {
    map_ = Grid(s.width, s.height);
    std::bernoulli_distribution blocked(s.density);
    for (int32_t x = 0; x < s.width; ++x)
      for (int32_t y = 0; y < s.height; ++y)
        if (blocked(rng)) Block(x, y);
    std::unique_ptr<Tpathfinder> own;
    Tpathfinder* pf = &pf_;
    if (s.width != N || s.height != N) pf = (own = std::make_unique<Tpathfinder>(map_, s.width, s.height)).get();
    pf->State().openQueue.Init(
        s.capacity * 8, 1, [](Tnode**) {}, CompareNodes);

    auto in = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    // Anywhere, or (one start in three) within 7 cells of an edge, where the
    // margins end.
    auto any_cell = [&]() {
      TgridPoint p{in(0, s.width - 1), in(0, s.height - 1)};
      if (rng() % 3 == 0) {
        const bool along_x = rng() % 2;
        const int32_t n = along_x ? s.width : s.height;
        const int32_t edge = in(0, std::min(6, n - 1));
        (along_x ? p.x : p.y) = rng() % 2 ? edge : n - 1 - edge;
      }
      return p;
    };
    for (int k = 0; k < s.searches; ++k) {
      // On the game's grid every other search is for a unit as the game has
      // them: size 1 to 4, somewhere off the edge cells.
      const bool game_unit = s.width == N && s.height == N && k % 2 == 0;
      const int32_t sz = game_unit ? in(1, 4) : AnySize(rng, std::max(s.width, s.height));
      auto pick = [&] { return game_unit ? TgridPoint{in(1, N - 2), in(1, N - 2)} : any_cell(); };
      TgridPoint start = pick();
      for (int tries = 0; tries < 100 && !Free(start, sz); ++tries) start = pick();
      const Walker u = Place(start, sz);
      if (k % 5 == 2) {  // another unit overlaps the start
        const int64_t x = int64_t{start.x} - sz / 2, y = int64_t{start.y} - sz / 2;
        Block(static_cast<int32_t>(std::clamp<int64_t>(x, 0, s.width - 1)),
              static_cast<int32_t>(std::clamp<int64_t>(y, 0, s.height - 1)));
      }
      TgridPoint g{in(-10, s.width + 10), in(-10, s.height + 10)};
      if (k % 4 == 3) g.x = (rng() & 1) ? 429'450'000 : -429'450'000;  // costs near the 32-bit limit
      SCOPED_TRACE("grid " + std::to_string(s.width) + " x " + std::to_string(s.height) + " density " +
                   std::to_string(s.density) + " size " + std::to_string(sz) + " from " + PointToStr(start) + " to " +
                   PointToStr(g));
      Reference ref;
      try {
        ref = ReferenceFindPath(map_, u, g, s.capacity);
      } catch (const std::overflow_error&) {
        EXPECT_THROW(pf->FindPath(u.id, u.size, u.cell, g), std::overflow_error);
        Unplace(u);
        continue;
      }
      const std::vector<TgridPoint> route = Drain(pf->FindPath(u.id, u.size, u.cell, g));
      EXPECT_TRUE(Same(route, ref.route)) << "got " << Str(route) << "\nwant " << Str(ref.route);
      if (SamePoint(ref.end, g))
        EXPECT_EQ(pf->State().expanded, ref.expanded);
      else
        EXPECT_LE(pf->State().expanded, ref.expanded);
      ExpectWalkable(u, route);
      Unplace(u);
    }
  }
}

}  // namespace
