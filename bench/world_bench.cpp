// The world update with many units walking their routes, attacking and
// regenerating (routes are laid out directly: route computation is measured
// by the path search's own benchmark), and the memory an idle unit costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

// ---------------------------------------------------------------------------
// Heap bytes requested through operator new, for the memory figure.
namespace {
std::atomic<int64_t> HeapBytes{0};
}

void* operator new(std::size_t n) {
  HeapBytes += static_cast<int64_t>(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::size_t n) noexcept {
  HeapBytes -= static_cast<int64_t>(n);
  std::free(p);
}
void operator delete(void* p) noexcept { std::free(p); }

namespace {

// The game writes its log relative to the working directory: use a scratch one.
struct ScratchDir {
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "zabu-bench-XXXXXX").string();
    path = mkdtemp(templ.data());
    std::filesystem::current_path(path);
    OpenLog();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

TUnitAttributes MakeType(const char* name, int32_t hp, int32_t damage) {
  TUnitAttributes t;
  t.name = name;
  t.model = "zergling.mdx";
  t.size = 1;
  t.hp = hp;
  t.hpregen = 2;
  t.mp = 100;
  t.mpregen = 1;
  t.speed = 5;
  t.damage = damage;
  return t;
}

const TUnitAttributes WalkerType = MakeType("Walker", 100, 10);
const TUnitAttributes TargetType = MakeType("Target", 2000000000, 0);

void ClearWorld() {
  Selection.clear();
  for (auto& g : Groups) g.clear();
  Units.clear();
  InitMap(MapCells, MapCells);
}

// Units on every second cell of every second row, 8 cells from the border.
// Three rows in five walk east along their row, 40 cells, facing a random
// direction at first (so they turn); in the other rows attackers stand next to
// enemy targets and strike, their strikes spread over the 4000 ms interval.
// Every unit starts at half its hit points and mana, so all regenerate.
void BuildWorld(int count, bool attackers) {
  ClearWorld();
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> angle(0, 6.28);
  const int columns = (MapCells - 16) / 2;
  int made = 0;
  for (int row = 0; made < count; ++row) {
    const int y = 8 + 2 * row;
    const bool walkRow = !attackers || row % 5 < 3;
    for (int col = 0; col < columns && made < count; ++col, ++made) {
      const bool target = !walkRow && col % 2 == 1;
      const int x = 8 + 2 * col - (target ? 1 : 0);  // a target stands next to its attacker
      TUnit& u = CreateUnit(x * 16 + 8, y * 16 + 8, target ? TargetType : WalkerType, target ? 2 : 1);
      u.HP = u.MaxHP / 2.0;
      u.MP = 10;
      if (walkRow) {
        Order o;
        o.Kind = OrderMove;
        o.Cell = {std::min(x + 40, MapCells - 6), y};
        u.CurrentOrder = o;
        u.Path.Push(o.Cell);
        u.Moving = true;
        u.Heading = angle(rng);
        TurnToNextWaypoint(u);
      } else if (!target) {
        Order o;
        o.Kind = OrderAttack;
        o.Target = &u;  // the unit to its right, set below
        u.CurrentOrder = o;
        u.Moving = true;  // empty route: in reach at once
        u.LastStrikeTime = FrameClock.Now - (made * 16) % StrikeInterval;
      }
    }
  }
  // Each attacker targets the unit to its right; one without a target idles.
  for (size_t i = 0; i < Units.size(); ++i) {
    Order& o = Units[i]->CurrentOrder;
    if (o.Kind != OrderAttack) continue;
    if (i + 1 < Units.size() && Units[i + 1]->Owner != Units[i]->Owner)
      o.Target = Units[i + 1].get();
    else
      o = Order{};
  }
}

void BM_UpdateGame(benchmark::State& state) {
  ScratchDir dir;
  const int count = static_cast<int>(state.range(0));
  const bool attackers = state.range(1) != 0;
  constexpr int UpdatesPerWorld = 200;  // 3.2 s of game time, then a fresh world
  FrameClock = TFrameClock{};
  FrameClock.Now = 1000000;
  CreatePathSearch(MapCells, MapCells);  // a walker blocked for a second asks for a new route
  BuildWorld(count, attackers);
  int updates = 0;
  for (auto _ : state) {
    if (updates == UpdatesPerWorld) {
      state.PauseTiming();
      BuildWorld(count, attackers);
      updates = 0;
      state.ResumeTiming();
    }
    FrameClock.Now += 16;
    FrameClock.FrameTime = 16;
    UpdateGame();
    ++updates;
  }
  int moving = 0;
  for (auto& u : Units) moving += u->Moving && u->CurrentOrder.Kind == OrderMove;
  state.counters["units"] = static_cast<double>(Units.size());
  state.counters["walking_at_end"] = moving;
  ClearWorld();
}
BENCHMARK(BM_UpdateGame)
    ->ArgNames({"units", "attacks"})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Route computation, measured apart from the update: ComputePath for units of
// the 10,000-unit world to a cell 30 columns further on and 10 rows up (around
// the units in between), including its "path : " log lines.
void BM_ComputePath(benchmark::State& state) {
  ScratchDir dir;
  FrameClock = TFrameClock{};
  FrameClock.Now = 1000000;
  BuildWorld(10000, false);
  CreatePathSearch(MapCells, MapCells);
  size_t i = 0;
  int64_t waypoints = 0;
  for (auto _ : state) {
    TUnit& u = *Units[i];
    ComputePath(u, {std::min(u.Cell.x + 30, MapCells - 8), std::min(u.Cell.y + 21, MapCells - 8)});
    waypoints += u.Path.Count();
    i = (i + 97) % Units.size();
  }
  state.counters["waypoints_per_route"] = benchmark::Counter(double(waypoints) / state.iterations());
  ClearWorld();
}
BENCHMARK(BM_ComputePath)->Unit(benchmark::kMicrosecond);

// Heap bytes per idle unit created with CreateUnit (the unit record, its label
// and its own copy of the type's lists), plus sizeof(TUnit) for reference.
void BM_IdleUnitMemory(benchmark::State& state) {
  ScratchDir dir;
  TUnitAttributes type = WalkerType;
  type.name = "Zergling";
  static const TAbility a1{}, a2{};
  type.spells = {&a1, &a2};
  type.buildings = {&WalkerType};
  constexpr int Count = 10000;
  double perUnit = 0;
  for (auto _ : state) {
    ClearWorld();
    Units.reserve(Count);
    const int64_t before = HeapBytes.load();
    for (int i = 0; i < Count; ++i) CreateUnit((8 + i % 300) * 16, (8 + i / 300) * 16, type, 1);
    perUnit = double(HeapBytes.load() - before) / Count;
    state.PauseTiming();
    ClearWorld();
    Units.shrink_to_fit();
    state.ResumeTiming();
  }
  state.counters["bytes_per_unit"] = perUnit;
  state.counters["sizeof_TUnit"] = sizeof(TUnit);
}
BENCHMARK(BM_IdleUnitMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
