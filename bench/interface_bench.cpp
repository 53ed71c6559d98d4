// One interface pass without drawing: every visible frame's "OnUpdate",
// layout, and the measuring of font strings, on a 60-frame interface with
// 20 handlers that read game values and set texts, as a HUD does.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchInterface.h"
#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "scripting/FLua.h"

namespace {

void BM_InterfacePass(benchmark::State& state) {
  static bool once = [] {
    const auto dir = std::filesystem::temp_directory_path() / "zabu-interface-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    OpenLog();
    bench::MakeMeasuringFont();
    return true;
  }();
  (void)once;
  bench::BuildInterface();
  TInterfaceDrawList list;
  for (auto _ : state) {
    list.count = 0;
    PrepareInterfaceFrame(0, list);
    benchmark::DoNotOptimize(list.count);
  }
  state.counters["items"] = static_cast<double>(list.count);
  state.counters["frames"] = static_cast<double>(FrameTable.size() - 1);
  CloseScripting();
}
BENCHMARK(BM_InterfacePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
