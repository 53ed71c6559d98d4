// Path search layer: routes over the map grid.
// The A* path search.
//
// Expand is the hot loop. Its fast path gives exactly the results of the
// plain rules (Tenv::CanStep, UpdateCosts for every neighbour) while doing
// less per node:
//  - an expanded neighbour is skipped before the grid is read (both tests only
//    skip, so their order does not matter);
//  - the four straight neighbours are tested once and reused as the corner
//    cells of the diagonal steps;
//  - every cell seen in this search keeps the margin and is free: the start
//    is checked once, every other cell was entered by a step. So no expanded
//    cell needs the margin test, and only unseen cells are read on the grid;
//  - a neighbour seen before keeps its estimate (same cell, same goal), and its
//    first parent was already expanded, so putting that parent back leaves
//    its costs as they were: only a cheaper route changes anything;
//  - the best node can only change when a cell is first seen;
//  - when the goal can never be entered (outside the margin, or not free) and
//    the best node is as close to it as any usable cell can be, nothing later
//    can take its place (a lower estimate is needed) and, once it is
//    expanded, its parents are fixed: the rest of the search, which would
//    explore every reachable cell, cannot change the route. The search stops
//    there. (Chasing a unit asks for its occupied cell every few seconds.)
// The plain rules still run for a start cell outside the border margin (where
// footprints may reach outside the grid) or not free, for a margin of no cells
// (sizes -10 and -9, whose size + 10 wraps to 0 and 1: an edge cell's
// neighbours lie outside the grid), and for goals so far away that the costs
// might leave 32 bits (where "Integer overflow" must be raised).
#include "pathfinding/pathfinder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/FUtils.h"
#include "pathfinding/pathfinder_local.h"

namespace {

void NoRelease(Tnode**) {}

constexpr int32_t MarkLimit = 0x7FFFFFFD;

}  // namespace

Tpathfinder::Tpathfinder(const Tmap& map, int32_t width, int32_t height)
    : state_(std::make_unique<TsearchState>(map, width, height)) {}

Tpathfinder::~Tpathfinder() = default;

TMyQueue<TgridPoint> Tpathfinder::FindPath(const TUnit* unit, int32_t size, TgridPoint start, TgridPoint goal) {
  TsearchState& s = *state_;
  s.openMark += 2;
  s.closedMark = s.openMark + 1;
  if (s.openMark >= MarkLimit) s.ResetMarks();
  s.env.Bind(unit, size);
  s.openQueue.Clear();
  const Tnode* end = s.Expand(start, goal);
  return ToWaypointQueue(CollectCorners(end));
}

TsearchState::TsearchState(const Tmap& map, int32_t width, int32_t height) : env(map, width, height) {
  int32_t cells = 0;
  if (__builtin_mul_overflow(width, height, &cells)) RaiseIntegerOverflow();
  if (width < 0 || height < 0) RaiseRangeError();
  calcMap.width = width;
  calcMap.height = height;
  calcMap.nodes.resize(static_cast<size_t>(cells));
  calcMap.marks.resize(static_cast<size_t>(cells));
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = 0; y < height; ++y) {
      Tnode& n = calcMap.Node(x, y);
      n.x = x;
      n.y = y;
    }
  ResetMarks();
  openQueue.Init(width, height, NoRelease, CompareNodes);
}

void TsearchState::ResetMarks() {
  std::fill(calcMap.marks.begin(), calcMap.marks.end(), 0);
  openMark = 1;
  closedMark = 2;
}

Tnode* TsearchState::Expand(TgridPoint start, TgridPoint goal) {
  const int32_t w = calcMap.width, h = calcMap.height;
  if (start.x < 0 || start.y < 0 || start.x >= w || start.y >= h) RaiseRangeError();
  // The fast path reads the grid unchecked, with the cost map's indices.
  const bool same_grid = env.map.Width == w && env.map.Height == h;
  // Largest total any cell can reach: 7 per step over at most every cell,
  // plus 5 x the farthest Manhattan distance to the goal.
  const int64_t far_x = std::max(std::llabs(int64_t{goal.x}), std::llabs(int64_t{w} - 1 - goal.x));
  const int64_t far_y = std::max(std::llabs(int64_t{goal.y}), std::llabs(int64_t{h} - 1 - goal.y));
  const int64_t bound = 5 * (far_x + far_y) + 7 * int64_t{w} * h;
  // Every expanded cell keeps the margin, so a margin of one cell or more
  // keeps its straight neighbours, read before any test, on the grid.
  const uint32_t span = static_cast<uint32_t>(env.size) + 10u;
  const bool fast = same_grid && span / 2 >= 1 && bound <= std::numeric_limits<int32_t>::max() &&
                    InsideMargin(start, w, h, span) && env.CanStand(start);
  return fast ? ExpandFast(start, goal) : ExpandChecked(start, goal);
}

Tnode* TsearchState::SeedStart(TgridPoint start, TgridPoint goal) {
  const size_t i = calcMap.Index(start.x, start.y);
  Tnode* const first = &calcMap.nodes[i];
  first->parent = nullptr;
  UpdateCosts(*first, goal);
  calcMap.marks[i] = openMark;
  openQueue.Push(first);
  expanded = 0;
  return first;
}

Tnode* TsearchState::CloseNext() {
  Tnode* cur = nullptr;
  openQueue.Pop(cur);
  ++expanded;
  calcMap.Mark(cur->x, cur->y) = closedMark;
  return cur;
}

Tnode* TsearchState::ExpandChecked(TgridPoint start, TgridPoint goal) {
  Tnode* const nodes = calcMap.nodes.data();
  int32_t* const marks = calcMap.marks.data();
  const int32_t open = openMark, closed = closedMark;
  Tnode* best = SeedStart(start, goal);
  bool reached = SamePoint(start, goal);
  while (openQueue.Count() > 0 && !reached) {
    Tnode* const cur = CloseNext();
    reached = SamePoint(PointOf(*cur), goal);
    if (reached) continue;
    for (int32_t dx = -1; dx <= 1; ++dx)
      for (int32_t dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const TgridPoint np{cur->x + dx, cur->y + dy};
        if (!env.CanStep(*cur, np)) continue;
        const size_t ni = calcMap.Index(np.x, np.y);
        if (marks[ni] == closed) continue;
        Tnode& n = nodes[ni];
        const int32_t old_cost = n.cost;
        Tnode* const old_parent = n.parent;
        n.parent = cur;
        UpdateCosts(n, goal);
        if (marks[ni] != open) {
          openQueue.Push(&n);  // a refused push still marks the cell as seen
          marks[ni] = open;
        } else if (!(n.cost < old_cost)) {
          n.parent = old_parent;
          UpdateCosts(n, goal);
        }
        openQueue.TotalChanged(&n);
        if (best->estimate > n.estimate) best = &n;
      }
  }
  return best;
}

Tnode* TsearchState::ExpandFast(TgridPoint start, TgridPoint goal) {
  const int32_t h = calcMap.height;
  Tnode* const nodes = calcMap.nodes.data();
  int32_t* const marks = calcMap.marks.data();
  const int32_t open = openMark, closed = closedMark;

  const TMapTile* const tiles = env.map.Tiles.data();
  const TUnit* const self = env.unit;
  const int32_t size = env.size;
  const ptrdiff_t corner = static_cast<ptrdiff_t>(size / 2) * h + size / 2;
  // A cell is usable when lo <= x < hi_x and lo <= y < hi_y (the border margin).
  const int64_t margin = (static_cast<uint32_t>(size) + 10u) / 2;
  const int32_t lo = static_cast<int32_t>(std::min<int64_t>(margin, calcMap.width));
  const int32_t hi_x = calcMap.width - lo, hi_y = h - lo;

  // Not CanStand for the cell of index i, without range checks: only for
  // cells whose footprint lies inside the grid, when the grid and the cost
  // map share their indices.
  auto blocked = [=](size_t i) -> bool {
    if (size == 1) return tiles[i].Occupied() && tiles[i].Occupant != self;
    const TMapTile* row = tiles + (static_cast<ptrdiff_t>(i) - corner);
    for (int32_t a = 0; a < size; ++a, row += h)
      for (int32_t b = 0; b < size; ++b)
        if (row[b].Occupied() && row[b].Occupant != self) return true;
    return false;
  };

  Tnode* best = SeedStart(start, goal);
  bool reached = SamePoint(start, goal);

  // The lowest estimate a usable cell other than the goal can have, when the
  // goal itself can never be seen; -1 when it might be.
  int64_t closest = -1;
  const bool goal_usable = goal.x >= lo && goal.x < hi_x && goal.y >= lo && goal.y < hi_y;
  if (goal_usable && blocked(calcMap.Index(goal.x, goal.y))) {
    closest = 5;
  } else if (!goal_usable) {
    auto outside = [](int64_t v, int64_t from, int64_t to) { return v < from ? from - v : v > to ? v - to : 0; };
    closest = 5 * (outside(goal.x, lo, hi_x - 1) + outside(goal.y, lo, hi_y - 1));
  }

  while (openQueue.Count() > 0 && !reached) {
    Tnode* const cur = CloseNext();
    const int32_t cx = cur->x, cy = cur->y;
    reached = cx == goal.x && cy == goal.y;
    if (reached) continue;
    if (cur == best && best->estimate == closest) break;
    // The current cell keeps a margin of at least one cell, so its straight
    // neighbours' marks can be read unchecked; inside the margin every
    // neighbour's footprint, and every corner cell's, lies inside the grid. A
    // straight neighbour is open when it keeps the
    // margin and is free; a diagonal one also needs both straight neighbours
    // beside it open (their margins together are the diagonal's margin).
    // closed == open + 1, so one unsigned comparison tells a seen cell.
    const size_t ci = calcMap.Index(cx, cy);
    int32_t* const mk = marks + ci;
    Tnode* const nd = nodes + ci;
    const int32_t mw = mk[-h], me = mk[h], ms = mk[-1], mn = mk[1];
    auto way = [&](int32_t m, ptrdiff_t off, bool in_margin) {
      return static_cast<uint32_t>(m) - static_cast<uint32_t>(open) <= 1u || (in_margin && !blocked(ci + off));
    };
    const bool w = way(mw, -h, cx - 1 >= lo);
    const bool e = way(me, h, cx + 1 < hi_x);
    const bool s = way(ms, -1, cy - 1 >= lo);
    const bool n = way(mn, 1, cy + 1 < hi_y);
    const int32_t cost = cur->cost;
    const int32_t ax = cx - goal.x, ay = cy - goal.y;
    // mark: the neighbour's mark when already read, else read here.
    auto visit = [&]<int32_t DX, int32_t DY>(bool way, int32_t mark) __attribute__((always_inline)) {
      constexpr bool diagonal = DX != 0 && DY != 0;
      if (!way) return;
      const ptrdiff_t off = DX * static_cast<ptrdiff_t>(h) + DY;
      if (diagonal) mark = mk[off];
      if (mark == closed) return;
      if (diagonal && mark != open && blocked(ci + off)) return;
      Tnode& nb = nd[off];
      const int32_t g = cost + (diagonal ? 7 : 5);
      if (mark != open) {
        nb.parent = cur;
        nb.cost = g;
        nb.estimate = 5 * (std::abs(ax + DX) + std::abs(ay + DY));
        nb.total = g + nb.estimate;
        openQueue.Push(&nb);  // a refused push still marks the cell as seen
        mk[off] = open;
        if (best->estimate > nb.estimate) best = &nb;
      } else if (g < nb.cost) {
        nb.parent = cur;
        nb.cost = g;
        nb.total = g + nb.estimate;
        openQueue.TotalChanged(&nb);
      }
    };
    visit.template operator()<-1, -1>(w && s, 0);
    visit.template operator()<-1, 0>(w, mw);
    visit.template operator()<-1, 1>(w && n, 0);
    visit.template operator()<0, -1>(s, ms);
    visit.template operator()<0, 1>(n, mn);
    visit.template operator()<1, -1>(e && s, 0);
    visit.template operator()<1, 0>(e, me);
    visit.template operator()<1, 1>(e && n, 0);
  }
  return best;
}

std::vector<TgridPoint> CollectCorners(const Tnode* end) {
  std::vector<TgridPoint> corners;
  TgridPoint previous{0, 0};
  for (const Tnode* n = end; n != nullptr; n = n->parent) {
    TgridPoint direction = previous;
    if (n->parent != nullptr) direction = StepDirection(PointOf(*n), PointOf(*n->parent));
    if (n->parent == nullptr || !SamePoint(direction, previous)) corners.push_back(PointOf(*n));
    previous = direction;
  }
  std::reverse(corners.begin(), corners.end());
  return corners;
}

TMyQueue<TgridPoint> ToWaypointQueue(std::vector<TgridPoint> corners) {
  TMyQueue<TgridPoint> route(RouteCapacity);
  for (size_t i = 1; i < corners.size(); ++i) route.Push(corners[i]);  // a full queue drops the rest
  return route;
}
