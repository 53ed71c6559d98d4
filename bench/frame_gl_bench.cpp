// The real frame (picking pass, terrain, units, overlay with the game's
// interface, cursor, swap) in a 1280 x 1024 window on the game's own content,
// with 0, 200 and 1000 units in view; the same frame step by step; its parts
// alone (picking, render pass, overlay, the units' calls); and the floor it is
// measured against (FrameFloor.h).
// Run under Xvfb: xvfb-run -s "-screen 0 1280x1024x24" frame_gl_bench
// The machine's noise moves single runs by 10-20 %; compare medians of
// interleaved repetitions:
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FrameFloor.h"
#include "app/FGlWindow.h"
#include "assets/FFonts.h"
#include "assets/FModel.h"
#include "assets/FTextures.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "display/FResolution.h"
#include "interface/FInterfaceUtils.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FOverlay.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "scripting/FLua.h"
#include "world/FUnitLoad.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool SetUpOnce() {
  static bool ready = false;
  if (ready) return true;
  std::filesystem::current_path(ZABU_GAME_DIR);
  std::error_code ec;
  std::filesystem::create_directories("/tmp/zabu-bench", ec);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  RequestPixelFormat();
  ModelFrame = SDL_CreateWindow("GlWindow", 0, 0, 1280, 1024, SDL_WINDOW_OPENGL);
  if (!ModelFrame) return false;
  SDL_GL_SetSwapInterval(0);
  ViewportSize = {1280, 1024};
  SetUpWorld(1);
  OpenLog();
  StartFrameClock();
  MakeRenderingContext(ModelFrame);
  CreateTextureCache();
  InitCamera();
  GenerateTerrain(1);
  LoadModelSet();
  // Every texture a frame uses is loaded before any floor is built: the
  // floor's atlases take the next texture names, and the texture cache counts
  // on its own names following one another (another side's team colour is
  // the blank texture).
  UseTexture("Textures/Blank.tga");
  LoadDefaultFont();
  CreateFontCache();
  ScriptHost = LuaScriptHost;
  LoadInterface();  // the game's own: console, HUD, and the unit panel while units are selected
  WriteWelcomeText();
  Mouse.X = 640;
  Mouse.Y = 512;
  ready = true;
  return true;
}

// n units spread over the view around the look-at point, every fourth an altar.
void PlaceUnits(int n) {
  Units.clear();
  Selection.clear();
  InitMap(MapCells, MapCells);
  const int side = n > 0 ? static_cast<int>(std::ceil(std::sqrt(n))) : 0;
  for (int i = 0; i < n; ++i) {
    const int gx = i % side, gy = i / side;
    const int x = 2560 - 560 + 1120 * gx / std::max(side, 1);
    const int y = 2560 - 380 + 900 * gy / std::max(side, 1);
    TUnit& u = CreateUnit(x, y, UnitTypes[i % 4 == 3 ? 6 : 0], 1 + i % 2);
    u.Selected = i % 5 == 0;
    if (i % 3 == 0) u.HP = u.MaxHP * 0.6;  // a fight under way: a bar over a third of the units
  }
  // Eight orders just given around the middle of the view.
  OrderMarkers.clear();
  for (int i = 0; i < 8; ++i) AddOrderMarker(2560 - 400 + 100 * i, 2560 + 50 * (i % 3), i % 2 == 1, FrameClock.Now);
}

// The drawing as it was before the battlefield additions and the text cache
// (as = false), or with all of them (as = true).
void DrawAsAfter(bool as) {
  OverlayParts = as ? TOverlayParts{} : TOverlayParts{.HealthBars = false, .Orders = false, .Minimap = false};
  TextCacheEnabled = as;
}

// The order markers stay as given: the clock runs on in the loop.
void RenewMarkers() {
  for (TOrderMarker& m : OrderMarkers) m.Time = FrameClock.Now;
}

// The console full, as after start-up: its lines leave after 30 s of frames,
// and what it shows is much of the overlay's cost, so each run starts with
// the welcome text written afresh.
void FillConsole() { WriteWelcomeText(); }

void BM_Frame(benchmark::State& state) {
  if (!SetUpOnce()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  PlaceUnits(static_cast<int>(state.range(0)));
  FillConsole();
  DrawAsAfter(state.range(1) != 0);
  DrawFrame(false);
  for (auto _ : state) {
    TickFrameClock();
    RenewMarkers();
    DrawFrame(false);
    glFinish();
  }
  DrawAsAfter(true);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// second argument: 0 = drawn as before the battlefield additions and the text
// cache, 1 = with them
BENCHMARK(BM_Frame)->ArgsProduct({{0, 200, 1000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a frame goes: the picking pass alone, and the drawn scene alone.
void BM_PickingPass(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  DrawFrame(false);
  for (auto _ : state) {
    PickUnits();
    glFinish();
  }
}
BENCHMARK(BM_PickingPass)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPass(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  DrawFrame(false);
  for (auto _ : state) {
    SetupView();
    glEnable(GL_DEPTH_TEST);
    if (state.range(1) & 1) DrawTerrain();
    if (state.range(1) & 2) DrawUnits(false);
    glFinish();
  }
}
// second argument: 1 terrain, 2 units, 3 both
BENCHMARK(BM_RenderPass)->Args({0, 1})->Args({200, 2})->Args({1000, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole frame, step by step: DrawFrame's steps in its order, the first k
// of them (second argument), finished with glFinish. The difference between
// k and k - 1 is what step k adds where it stands in the frame (measured
// apart, a step can cost more or less: the renderer defers and merges work).
// 1 clear, 2 picking pass, 3 view and pointer unprojection, 4 terrain,
// 5 units, 6 overlay (the game's interface, every text in its seven passes),
// 7 the same with the text cache (each text one quad of its cached image), 8 with health bars, 9 with order markers,
// 10 with the minimap, 11 cursor, 12 swap. Steps 1-6, 11 and 12 are the frame
// as it was before the additions.
void BM_FrameSteps(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  FillConsole();
  const int64_t steps = state.range(1);
  DrawAsAfter(false);
  TextCacheEnabled = steps >= 7;
  OverlayParts.HealthBars = steps >= 8;
  OverlayParts.Orders = steps >= 9;
  OverlayParts.Minimap = steps >= 10;
  DrawFrame(false);
  for (auto _ : state) {
    TickFrameClock();
    RenewMarkers();
    glClearColor(0, 0, 0, 1);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    if (steps >= 2) {
      EdgeScroll();
      PickUnits();
    }
    if (steps >= 3) {
      SetupView();
      UnprojectPointer();
      glEnable(GL_DEPTH_TEST);
    }
    NameCounter = 0;
    if (steps >= 4) DrawTerrain();
    if (steps >= 5) DrawUnits(false);
    if (steps >= 6) DrawOverlay(false);
    if (steps >= 11) {
      DrawCursor();
      glFlush();
    }
    if (steps >= 12) SDL_GL_SwapWindow(ModelFrame);
    glFinish();
  }
  DrawAsAfter(true);
}
BENCHMARK(BM_FrameSteps)
    ->ArgsProduct({{0, 200, 1000}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The overlay alone: the interface's handlers, layout and drawing (the
// console full of the welcome text, the HUD; no unit panel).
void BM_InterfaceOverlay(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(0);
  FillConsole();
  DrawAsAfter(false);
  TextCacheEnabled = state.range(0) != 0;
  DrawFrame(false);
  const uint64_t hits = TextCacheHits;
  for (auto _ : state) {
    DrawOverlay(false);
    glFinish();
  }
  state.counters["cached_texts"] =
      benchmark::Counter(static_cast<double>(TextCacheHits - hits), benchmark::Counter::kAvgIterations);
  DrawAsAfter(true);
}
// argument: 1 = with the text cache
BENCHMARK(BM_InterfaceOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The units' draw calls with every geoset cut to its first triangle: the
// same calls, state changes and matrices, next to nothing to rasterise. What
// the renderer charges per call, whatever the models hold.
void BM_UnitCallsOnly(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  const std::vector<MdxModel> full = ModelSet;
  for (MdxModel& m : ModelSet)
    for (GeosetChunk& g : m.Geosets)
      if (g.Triangles.size() > 1) g.Triangles.resize(1);
  DrawFrame(false);
  for (auto _ : state) {
    SetupView();
    glEnable(GL_DEPTH_TEST);
    DrawUnits(false);
    glFinish();
  }
  ModelSet = full;
}
BENCHMARK(BM_UnitCallsOnly)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor (FrameFloor.h): the same picture with the fewest calls and state
// changes, and a swap. Its counters: how much of the window differs from the
// game's own drawing of the scene (percent of pixels), and what the floor
// could not show exactly.
void BM_FrameFloor(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  DrawFrame(false);
  BuildFloor();  // at this run's moment of the clock, which stands still in it
  const double differs = FloorPictureDifference();
  for (auto _ : state) {
    DrawFloorScene(state.range(1) != 0);
    SDL_GL_SwapWindow(ModelFrame);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["differs_pct"] = 100 * differs;
  state.counters["inexact"] = FloorInexact();
}
// second argument: 1 = the units' arrays in buffer objects
BENCHMARK(BM_FrameFloor)->ArgsProduct({{0, 200, 1000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
