// The shared world's costs at 1,000 units: its hash (compared every few
// seconds), and the bytes a newcomer receives, made and read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "world/FCommands.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"
#include "world/FWorldState.h"

namespace {

// A battle of 1,000 units of the game's types, half of them under way: orders,
// routes, strikes and effects all in the world, as in the middle of a game.
void BuildBattle() {
  static bool loaded = false;
  // The three benchmarks below all come through here, and the library may call each several times
  // while it settles the iteration count, so the log, definitions and path search are set up once
  // per process.
  if (!loaded) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zabu-session-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    OpenLog();
    LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
    LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
    CreatePathSearch(MapCells, MapCells);
    loaded = true;
  }
  ResetWorld();
  InitMap(MapCells, MapCells);
  EnterSharedTime(1000000);
  // The fixed seed gives the same sequence of types, cells and goals on each call.
  std::mt19937 random(3);
  const int32_t types[] = {0, 1, 2, 3, 5};
  // Counts units rather than tries, since a cell where CanPlace refuses the unit is just drawn
  // again.
  while (Units.size() < 1000) {
    const TUnitAttributes& t = UnitTypes[static_cast<size_t>(types[random() % 5])];
    const int32_t x = 40 + static_cast<int32_t>(random() % 240), y = 40 + static_cast<int32_t>(random() % 240);
    // Cells run from 40 to 279 and become the middle of a 16-wide square: cell 40 gives 648.
    // Owners alternate, 1 at an even count and 2 at an odd one.
    if (CanPlace(t.size, x, y)) CreateUnit(x * 16 + 8, y * 16 + 8, t, 1 + static_cast<int32_t>(Units.size() % 2));
  }
  std::vector<TCommand> orders;
  for (size_t i = 0; i < Units.size(); i += 2) {
    TCommand c;
    c.Player = Units[i]->Owner;
    c.Units = {Units[i]->Id};
    // Indexes 0, 4, 8 target the next unit, which was created for the other player; 2, 6, 10 go to
    // a random cell.
    if (i % 4 == 0) {
      c.Target = Units[(i + 1) % Units.size()]->Id;
    } else {
      c.Cell = {40 + static_cast<int32_t>(random() % 240), 40 + static_cast<int32_t>(random() % 240)};
    }
    orders.push_back(c);
  }
  StepSharedWorld(orders);
  // Empty steps let the orders play out before anything is timed.
  for (int i = 0; i < 30; ++i) StepSharedWorld({});
}

void BM_WorldHash(benchmark::State& state) {
  BuildBattle();
  uint64_t h = 0;
  for (auto _ : state) benchmark::DoNotOptimize(h ^= WorldHash());
  state.counters["units"] = static_cast<double>(Units.size());
}
BENCHMARK(BM_WorldHash)->Unit(benchmark::kMicrosecond);

void BM_SaveWorld(benchmark::State& state) {
  BuildBattle();
  const TDigest digest = DefinitionsDigest();
  size_t bytes = 0;
  for (auto _ : state) bytes = SaveWorld(digest).size();
  state.counters["bytes"] = static_cast<double>(bytes);
  // Rounds up to whole chunks of 960 bytes: 960 gives 1, 961 gives 2.
  state.counters["chunks"] = static_cast<double>((bytes + 959) / 960);
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMicrosecond);

void BM_LoadWorld(benchmark::State& state) {
  BuildBattle();
  const TDigest digest = DefinitionsDigest();
  const std::vector<uint8_t> bytes = SaveWorld(digest);
  int64_t now = 0;
  for (auto _ : state) {
    const std::string why = LoadWorld(bytes, digest, now);
    // An empty string means the world loaded; otherwise it holds the reason, which fails the
    // benchmark.
    if (!why.empty()) state.SkipWithError(why.c_str());
  }
}
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
