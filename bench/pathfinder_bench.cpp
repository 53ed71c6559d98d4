// Speed of the path search on the 320 x 320 grid, beside Boost.Graph's
// astar_search on the same grid, step rules, costs and estimate.
//
// Four maps: open, 20% and 35% of the cells blocked at random (fixed seed),
// and a maze. On each: random start/goal pairs inside one connected area, and
// a free goal walled in by its eight neighbours, which no route reaches, so
// the search explores the whole reachable area (a goal it can never enter,
// occupied or in the margin, ends the search much earlier).
//
// Counters: median_us (median time of one search), ns_per_node (time per
// expanded node), nodes (expanded per search). A summary with the ratios to
// Boost is printed at the end. Searches are timed by the thread's CPU clock,
// so other programs on a busy machine disturb the figures less. Boost is a yardstick here only; the game never
// links it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include "map/Fmap.h"
#include "pathfinding/pathfinder.h"
#include "pathfinding/pathfinder_local.h"

namespace {

constexpr int32_t N = 320;
constexpr int32_t Margin = 5;  // (1 + 10) div 2, for units of size 1
constexpr int PairCount = 64;
const char* const MapNames[] = {"open", "random20", "random35", "maze"};

// Nanoseconds of CPU time used by this thread.
double ThreadNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// ---------------------------------------------------------------------------
// Maps

struct TestMap {
  std::vector<uint8_t> blocked;  // x * N + y
  std::vector<std::pair<TgridPoint, TgridPoint>> pairs;
  TgridPoint lone_start;                    // start of the unreachable search
  TgridPoint lone_goal{Margin + 2, N / 2};  // free, walled in: never reached
};

bool Usable(int32_t x, int32_t y) { return x >= Margin && y >= Margin && x < N - Margin && y < N - Margin; }

// The step rules for a unit of size 1, as the search applies them.
template <class Blocked>
bool CanStep(const Blocked& blocked, TgridPoint a, TgridPoint b) {
  if (!Usable(b.x, b.y) || blocked(b.x, b.y)) return false;
  if (a.x == b.x || a.y == b.y) return true;
  return !blocked(a.x, b.y) && !blocked(b.x, a.y);
}

std::vector<TgridPoint> Component(const TestMap& m, TgridPoint from) {
  auto blocked = [&](int32_t x, int32_t y) { return m.blocked[x * N + y] != 0; };
  std::vector<uint8_t> seen(m.blocked.size(), 0);
  std::vector<TgridPoint> cells{from};
  seen[from.x * N + from.y] = 1;
  for (size_t i = 0; i < cells.size(); ++i)
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const TgridPoint n{cells[i].x + dx, cells[i].y + dy};
        if ((dx || dy) && CanStep(blocked, cells[i], n) && !seen[n.x * N + n.y]) {
          seen[n.x * N + n.y] = 1;
          cells.push_back(n);
        }
      }
  return cells;
}

void Carve(TestMap& m, std::mt19937& rng) {
  // Rooms on the odd lattice of the usable area, joined by a depth-first walk.
  std::fill(m.blocked.begin(), m.blocked.end(), 1);
  const int32_t cells = (N - 2 * Margin + 1) / 2;
  auto at = [&](int32_t i, int32_t j) { return TgridPoint{Margin + 2 * i, Margin + 2 * j}; };
  std::vector<uint8_t> visited(static_cast<size_t>(cells) * cells, 0);
  std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};
  visited[0] = 1;
  m.blocked[at(0, 0).x * N + at(0, 0).y] = 0;
  while (!stack.empty()) {
    auto [i, j] = stack.back();
    std::pair<int32_t, int32_t> options[4];
    int count = 0;
    const int32_t di[] = {1, -1, 0, 0}, dj[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int32_t ni = i + di[k], nj = j + dj[k];
      if (ni >= 0 && nj >= 0 && ni < cells && nj < cells && !visited[ni * cells + nj]) options[count++] = {ni, nj};
    }
    if (count == 0) {
      stack.pop_back();
      continue;
    }
    auto [ni, nj] = options[std::uniform_int_distribution<int>(0, count - 1)(rng)];
    visited[ni * cells + nj] = 1;
    const TgridPoint a = at(i, j), b = at(ni, nj);
    m.blocked[b.x * N + b.y] = 0;
    m.blocked[(a.x + b.x) / 2 * N + (a.y + b.y) / 2] = 0;
    stack.push_back({ni, nj});
  }
}

TestMap MakeMap(const std::string& name) {
  TestMap m;
  m.blocked.assign(static_cast<size_t>(N) * N, 0);
  std::mt19937 rng(0x2A5B0 + name.size());
  if (name == "maze") {
    Carve(m, rng);
  } else if (name != "open") {
    std::bernoulli_distribution block(name == "random20" ? 0.20 : 0.35);
    for (auto& b : m.blocked) b = block(rng);
  }
  for (int32_t dx = -1; dx <= 1; ++dx)
    for (int32_t dy = -1; dy <= 1; ++dy) m.blocked[(m.lone_goal.x + dx) * N + m.lone_goal.y + dy] = dx != 0 || dy != 0;
  // The connected area of a free cell near the centre, grown until it is large.
  std::uniform_int_distribution<int32_t> coord(Margin, N - Margin - 1);
  std::vector<TgridPoint> area;
  TgridPoint seed{N / 2, N / 2};
  for (int tries = 0; area.size() < 20000 && tries < 1000; ++tries) {
    if (!m.blocked[seed.x * N + seed.y]) {
      std::vector<TgridPoint> c = Component(m, seed);
      if (c.size() > area.size()) area = std::move(c);
    }
    seed = {coord(rng), coord(rng)};
  }
  std::uniform_int_distribution<size_t> pick(0, area.size() - 1);
  for (int k = 0; k < PairCount; ++k) {
    TgridPoint s = area[pick(rng)], g = area[pick(rng)];
    while (SamePoint(s, g)) g = area[pick(rng)];
    m.pairs.push_back({s, g});
  }
  m.lone_start = *std::min_element(area.begin(), area.end(), [](TgridPoint a, TgridPoint b) {
    return Manhattan(a, {N / 2, N / 2}) < Manhattan(b, {N / 2, N / 2});
  });
  return m;
}

const TestMap& GetMap(const std::string& name) {
  static std::map<std::string, TestMap> maps;
  auto it = maps.find(name);
  if (it == maps.end()) it = maps.emplace(name, MakeMap(name)).first;
  return it->second;
}

// ---------------------------------------------------------------------------
// Zabu

// The search knows units only by address, never reading one: two distinct
// addresses stand for the walker and for whatever blocks the cells.
alignas(std::max_align_t) std::byte UnitIds[2][alignof(std::max_align_t)];
TUnit* const Walker = reinterpret_cast<TUnit*>(UnitIds[0]);
TUnit* const Wall = reinterpret_cast<TUnit*>(UnitIds[1]);

Tmap& Grid() {
  static Tmap grid = [] {
    Tmap g;
    g.Width = N;
    g.Height = N;
    g.Tiles.assign(static_cast<size_t>(N) * N, TMapTile{});
    return g;
  }();
  return grid;
}

Tpathfinder& Search() {
  static Tpathfinder pf(Grid(), N, N);
  return pf;
}

void LoadIntoGrid(const TestMap& m) {
  for (size_t i = 0; i < m.blocked.size(); ++i) Grid().Tiles[i].Occupant = m.blocked[i] ? Wall : nullptr;
}

// ---------------------------------------------------------------------------
// Boost.Graph: the same grid as a weighted directed graph.

struct EdgeCost {
  int32_t cost;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

const Graph& GetGraph(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Graph>> graphs;
  auto it = graphs.find(name);
  if (it != graphs.end()) return *it->second;
  const TestMap& m = GetMap(name);
  auto blocked = [&](int32_t x, int32_t y) { return m.blocked[x * N + y] != 0; };
  std::vector<std::pair<Vertex, Vertex>> edges;
  std::vector<EdgeCost> costs;
  for (int32_t x = 0; x < N; ++x)
    for (int32_t y = 0; y < N; ++y)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          const TgridPoint a{x, y}, b{x + dx, y + dy};
          if ((dx || dy) && CanStep(blocked, a, b)) {
            edges.push_back({static_cast<Vertex>(x * N + y), static_cast<Vertex>(b.x * N + b.y)});
            costs.push_back({dx && dy ? 7 : 5});
          }
        }
  auto g = std::make_unique<Graph>(boost::edges_are_sorted, edges.begin(), edges.end(), costs.begin(),
                                   static_cast<size_t>(N) * N);
  return *graphs.emplace(name, std::move(g)).first->second;
}

struct ManhattanEstimate : boost::astar_heuristic<Graph, int32_t> {
  explicit ManhattanEstimate(Vertex goal) : gx(goal / N), gy(goal % N) {}
  int32_t operator()(Vertex v) const {
    return 5 * (std::abs(static_cast<int32_t>(v / N) - gx) + std::abs(static_cast<int32_t>(v % N) - gy));
  }
  int32_t gx, gy;
};

struct FoundGoal {};

struct GoalVisitor : boost::default_astar_visitor {
  GoalVisitor(Vertex goal, int64_t* examined) : goal(goal), examined(examined) {}
  void examine_vertex(Vertex v, const Graph&) {
    ++*examined;
    if (v == goal) throw FoundGoal{};
  }
  Vertex goal;
  int64_t* examined;
};

struct BoostSearch {
  std::vector<Vertex> parent;
  std::vector<int32_t> cost, total;
  std::vector<boost::default_color_type> color;
  BoostSearch() : parent(N * N), cost(N * N), total(N * N), color(N * N) {}

  // Whether the goal was reached; counts the vertices examined.
  bool Run(const Graph& g, TgridPoint from, TgridPoint to, int64_t* examined) {
    const Vertex s = from.x * N + from.y;
    // A goal outside the usable area is no vertex any edge leads to.
    const Vertex t = Usable(to.x, to.y) ? to.x * N + to.y : Vertex(-1);
    auto index = boost::get(boost::vertex_index, g);
    try {
      boost::astar_search(g, s, ManhattanEstimate(to.x * N + to.y),
                          boost::visitor(GoalVisitor(t, examined))
                              .predecessor_map(boost::make_iterator_property_map(parent.begin(), index))
                              .distance_map(boost::make_iterator_property_map(cost.begin(), index))
                              .rank_map(boost::make_iterator_property_map(total.begin(), index))
                              .color_map(boost::make_iterator_property_map(color.begin(), index))
                              .weight_map(boost::get(&EdgeCost::cost, g)));
    } catch (const FoundGoal&) {
      return true;
    }
    return false;
  }
};

// ---------------------------------------------------------------------------
// Measuring

struct Figures {
  double median_us = 0;
  double ns_per_node = 0;
  double nodes = 0;
};
std::map<std::string, Figures> Results;  // "<engine>/<case>/<map>"

template <class SearchOnce>
void Measure(benchmark::State& state, const std::string& key, size_t pair_count, SearchOnce&& once) {
  std::vector<double> times;
  int64_t nodes = 0;
  double total_ns = 0;
  size_t k = 0;
  for (auto _ : state) {
    const double t0 = ThreadNs();
    nodes += once(k % pair_count);
    const double ns = ThreadNs() - t0;
    times.push_back(ns);
    total_ns += ns;
    ++k;
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  Figures f;
  f.median_us = times[times.size() / 2] / 1000.0;
  f.ns_per_node = nodes > 0 ? total_ns / static_cast<double>(nodes) : 0;
  f.nodes = static_cast<double>(nodes) / static_cast<double>(k);
  state.counters["median_us"] = f.median_us;
  state.counters["ns_per_node"] = f.ns_per_node;
  state.counters["nodes"] = f.nodes;
  Results[key] = f;
}

void BM_FindPath(benchmark::State& state, std::string map, bool lone) {
  const TestMap& m = GetMap(map);
  LoadIntoGrid(m);
  Tpathfinder& pf = Search();
  Measure(state, std::string("zabu/") + (lone ? "unreachable/" : "pairs/") + map, lone ? 1 : m.pairs.size(),
          [&](size_t i) {
            const TgridPoint start = lone ? m.lone_start : m.pairs[i].first;
            TMyQueue<TgridPoint> route = pf.FindPath(Walker, 1, start, lone ? m.lone_goal : m.pairs[i].second);
            benchmark::DoNotOptimize(route.Count());
            if (!lone && (route.IsEmpty() || !SamePoint(route.At(route.Count() - 1), m.pairs[i].second)))
              state.SkipWithError("a reachable goal was not reached");
            return pf.State().expanded;
          });
}

void BM_BoostAstar(benchmark::State& state, std::string map, bool lone) {
  const TestMap& m = GetMap(map);
  const Graph& g = GetGraph(map);
  static BoostSearch search;
  Measure(state, std::string("boost/") + (lone ? "unreachable/" : "pairs/") + map, lone ? 1 : m.pairs.size(),
          [&](size_t i) {
            int64_t examined = 0;
            const bool found = search.Run(g, lone ? m.lone_start : m.pairs[i].first,
                                          lone ? m.lone_goal : m.pairs[i].second, &examined);
            if (found == lone) state.SkipWithError("Boost disagrees on reachability");
            return examined;
          });
}

void PrintSummary() {
  std::printf("\n%-9s %-12s %12s %12s %8s %12s %12s\n", "map", "case", "zabu_us", "boost_us", "ratio", "zabu_ns/node",
              "boost_ns/node");
  for (const char* map : MapNames)
    for (const char* kind : {"pairs", "unreachable"}) {
      auto z = Results.find(std::string("zabu/") + kind + "/" + map);
      auto b = Results.find(std::string("boost/") + kind + "/" + map);
      if (z == Results.end() || b == Results.end()) continue;
      std::printf("%-9s %-12s %12.1f %12.1f %7.1fx %12.1f %12.1f\n", map, kind, z->second.median_us,
                  b->second.median_us, b->second.median_us / z->second.median_us, z->second.ns_per_node,
                  b->second.ns_per_node);
    }
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* map : MapNames)
    for (bool lone : {false, true}) {
      const std::string suffix = std::string(lone ? "unreachable/" : "pairs/") + map;
      benchmark::RegisterBenchmark(("FindPath/" + suffix).c_str(), BM_FindPath, map, lone)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("BoostAstar/" + suffix).c_str(), BM_BoostAstar, map, lone)
          ->Unit(benchmark::kMicrosecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
