// The real frame (picking pass, terrain, units, overlay with the game's
// interface, cursor, swap) in a
// 1280 x 1024 window on the game's own content, with 0, 200 and 1000 units in
// view, and where it goes: the picking pass, the terrain, the units, the
// frame's fixed part, and the units' calls alone.
// Run under Xvfb: xvfb-run -s "-screen 0 1280x1024x24" frame_gl_bench
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/FFPS.h"
#include "app/FGlWindow.h"
#include "app/FLogs.h"
#include "app/FResolution.h"
#include "assets/FFonts.h"
#include "assets/FModel.h"
#include "assets/FTextures.h"
#include "interface/FInterfaceDraw.h"
#include "interface/FInterfaceUtils.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "world/FUnitLoad.h"
#include "world/Fmap.h"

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
  LoadDefaultFont();
  CreateFontCache();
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
  }
}

void BM_Frame(benchmark::State& state) {
  if (!SetUpOnce()) {
    state.SkipWithError("no OpenGL window");
    return;
  }
  PlaceUnits(static_cast<int>(state.range(0)));
  DrawFrame(false);
  for (auto _ : state) {
    TickFrameClock();
    DrawFrame(false);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// What a frame costs before any unit: 1 clear, 2 terrain, 4 swap (sums).
void BM_FrameBase(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(0);
  DrawFrame(false);
  const int64_t parts = state.range(0);
  for (auto _ : state) {
    if (parts & 1) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    }
    if (parts & 2) {
      SetupView();
      glEnable(GL_DEPTH_TEST);
      DrawTerrain();
    }
    if (parts & 4) SDL_GL_SwapWindow(ModelFrame);
    glFinish();
  }
}
BENCHMARK(BM_FrameBase)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The overlay alone: the interface's handlers, layout and drawing (the
// console full of the welcome text, the HUD; no unit panel).
void BM_InterfaceOverlay(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(0);
  DrawFrame(false);
  for (auto _ : state) {
    DrawOverlay(false);
    glFinish();
  }
}
BENCHMARK(BM_InterfaceOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// ---- The floor: the same picture's triangles with the fewest calls and
// state changes this driver allows, to measure the frame against. Each model
// is one array of the geosets the frame draws (those visible at this moment,
// as DrawModel chooses them), one texture, one set of client-array pointers;
// per unit one view test (the game makes one per geoset), its matrix and
// one draw call. Selected units' circles the
// same way, blended once. No picking pass and no overlay: those are the
// game's own work, measured apart (BM_PickingPass, BM_InterfaceOverlay).
struct TFloorModel {
  std::vector<TVector3> Vertices;
  std::vector<TVector2> TexCoords;
  std::vector<uint32_t> Indices;
  std::string Texture;
  // The merged geosets' bounds, for the one view test per unit the game
  // makes per geoset.
  float Lo[3] = {1e30f, 1e30f, 1e30f}, Hi[3] = {-1e30f, -1e30f, -1e30f};
  float Radius = 0;
};

TFloorModel MergeModel(const MdxModel& m, int32_t sequence) {
  TFloorModel f;
  const int64_t modelTime = SequenceTime(m, sequence, FrameClock.Now);
  const int geosets = std::min<int>(static_cast<int>(m.Geosets.size()), 6);
  for (int gi = 0; gi < geosets; ++gi) {
    if (!(GeosetAlpha(m, gi, modelTime) > 0)) continue;
    const GeosetChunk& g = m.Geosets[static_cast<size_t>(gi)];
    const float lo[3] = {g.MinimumExtent.x, g.MinimumExtent.y, g.MinimumExtent.z};
    const float hi[3] = {g.MaximumExtent.x, g.MaximumExtent.y, g.MaximumExtent.z};
    for (int k = 0; k < 3; ++k) {
      f.Lo[k] = std::min(f.Lo[k], lo[k]);
      f.Hi[k] = std::max(f.Hi[k], hi[k]);
    }
    f.Radius = std::max(f.Radius, g.BoundsRadius);
    const auto base = static_cast<uint32_t>(f.Vertices.size());
    f.Vertices.insert(f.Vertices.end(), g.Vertices.begin(), g.Vertices.end());
    f.TexCoords.insert(f.TexCoords.end(), g.TextureCoordinates.begin(),
                       g.TextureCoordinates.begin() + static_cast<long>(g.Vertices.size()));
    for (const TTriangle& t : g.Triangles) f.Indices.insert(f.Indices.end(), {base + t.a, base + t.b, base + t.c});
    if (f.Texture.empty() && g.MaterialId >= 0 && static_cast<size_t>(g.MaterialId) < m.Materials.size()) {
      const MaterialChunk& mat = m.Materials[static_cast<size_t>(g.MaterialId)];
      if (!mat.Layers.empty() && mat.Layers[0].TextureId >= 0)
        f.Texture = m.Textures[static_cast<size_t>(mat.Layers[0].TextureId)].Path;
    }
  }
  return f;
}

template <class Pick>
void DrawFloorModel(const TFloorModel& f, float scale, Pick drawn) {
  UseTexture(f.Texture);
  glVertexPointer(3, GL_FLOAT, 0, f.Vertices.data());
  glTexCoordPointer(2, GL_FLOAT, 0, f.TexCoords.data());
  for (const auto& unit : Units) {
    const TUnit& u = *unit;
    if (!drawn(u)) continue;
    if (!BoxInFrustum(f.Lo, f.Hi, f.Radius, static_cast<float>(u.Position.x), static_cast<float>(u.Position.y), 0))
      continue;
    glPushMatrix();
    glTranslated(u.Position.x, u.Position.y, 0);
    glRotated(u.Heading * 57.29577951308232, 0, 0, 1);
    const float s = scale > 0 ? scale : static_cast<float>(u.Attributes.modelscale) / 10;
    glScalef(s, s, scale > 0 ? s : 1);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(f.Indices.size()), GL_UNSIGNED_INT, f.Indices.data());
    glPopMatrix();
  }
}

void BM_FrameFloor(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no OpenGL window");
  PlaceUnits(static_cast<int>(state.range(0)));
  DrawFrame(false);
  const TFloorModel zergling = MergeModel(ModelSet[ModelZergling], 1);
  const TFloorModel altar = MergeModel(ModelSet[ModelAltar], 1);
  const TFloorModel circle = MergeModel(ModelSet[ModelSelectionCircle], 0);
  const auto isZergling = [](const TUnit& u) { return u.Model == "zergling.mdx"; };
  for (auto _ : state) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    SetupView();
    glEnable(GL_DEPTH_TEST);
    DrawTerrain();
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1, 1, 1, 1);
    DrawFloorModel(zergling, 0.6f, isZergling);
    DrawFloorModel(altar, 1.0f, [&](const TUnit& u) { return !isZergling(u); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawFloorModel(circle, 0, [](const TUnit& u) { return u.Selected; });
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    SDL_GL_SwapWindow(ModelFrame);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameFloor)->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
