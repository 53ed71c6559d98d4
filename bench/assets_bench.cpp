// Asset reader throughput: MDX parsing of a large synthetic model (about 2 MB:
// 50,000 triangles, tracks on every node), MDX loading from a file, the
// game's own model set when its folder is found, and TGA decoding.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/assets/AssetFixture.h"
#include "assets/FModel.h"
#include "assets/FTextures.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Makes n keys 100 apart, from time 0: 50 keys end at 4900. The first value changes with each key,
// the other two stay fixed.
Bytes Keys3(const char* tag, int32_t type, int n) {
  std::vector<Key> keys;
  for (int i = 0; i < n; ++i) keys.push_back({i * 100, {float(i), 1, 2}, {0, 0, 0}, {1, 1, 1}});
  return Track(tag, type, keys);
}

// Repeats the identity rotation in each key; only the times differ.
Bytes Keys4(const char* tag, int n) {
  std::vector<Key> keys;
  for (int i = 0; i < n; ++i) keys.push_back({i * 100, {0, 0, 0, 1}, {}, {}});
  return Track(tag, 1, keys);
}

// Builds the chunks from the inside out, then wraps them into one file image. The content is
// fixed, so runs are comparable.
std::string LargeModel() {
  // Four geosets of 12,500 triangles over 6,300 vertices each.
  Bytes geos;
  for (int g = 0; g < 4; ++g) {
    GeosetSpec s;
    const int vertices = 6300, triangles = 12500;
    for (int v = 0; v < vertices; ++v) {
      s.vertices.insert(s.vertices.end(), {float(v), float(g), 1});
      s.normals.insert(s.normals.end(), {0, 0, 1});
      s.uvs.insert(s.uvs.end(), {float(v) / vertices, 0.5f});
      // Spreads the vertices in turn over the four matrix groups declared below, so no group
      // number exceeds 3.
      s.vertexGroups.push_back(uint8_t(v % 4));
    }
    s.indexCount = triangles * 3;
    s.indices.clear();
    // Steps through the vertices by 7 and wraps at 6300, which keeps each index in range and
    // within 16 bits. As 7 * 900 = 6300, the pattern starts again after 900 corners.
    for (int t = 0; t < triangles * 3; ++t) s.indices.push_back(uint16_t((t * 7) % vertices));
    s.faceCounts = {triangles * 3};
    s.matrixGroupCounts = {1, 1, 1, 1};
    s.matrixIndices = {0, 1, 2, 3};
    s.extentRadii = {10};
    s.materialId = 0;
    geos.raw(Geoset(s));
  }
  // 200 bones, each with translation (hermite), rotation and scaling tracks.
  Bytes bones;
  for (int b = 0; b < 200; ++b) {
    const Bytes tracks = Keys3("KGTR", 2, 50).raw(Keys4("KGRT", 50)).raw(Keys3("KGSC", 1, 50));
    // Each bone names the one before it as parent and the first has -1, giving a single chain 200
    // bones deep.
    bones.raw(Node("Bone", b, b - 1, 256, tracks)).i32(-1).i32(-1);
  }
  Bytes geoa;
  for (int g = 0; g < 4; ++g) {
    std::vector<Key> keys;
    // The value flips between 0 and 1 every 50 time units.
    for (int i = 0; i < 100; ++i) keys.push_back({i * 50, {float(i % 2)}, {}, {}});
    geoa.raw(GeosetAnimation(g, Track("KGAO", 0, keys)));
  }
  Bytes seqs;
  // The ranges follow one another without overlap: sequence 3 covers 3000 to 3999.
  for (int i = 0; i < 10; ++i) seqs.raw(Sequence("Seq", i * 1000, i * 1000 + 999));
  return Mdx({Chunk("VERS", Bytes().i32(800)), Chunk("SEQS", seqs), Chunk("TEXS", Texture(0, "Textures/Skin.blp")),
              Chunk("MTLS", Material({Layer(0, 0, 1)})), Chunk("GEOS", geos), Chunk("GEOA", geoa),
              Chunk("BONE", bones)});
}

// Built at the first call and kept for the whole run. Both MDX benchmarks call it before their
// timed loop, so generating the model is not measured.
const std::string& Model() {
  static const std::string bytes = LargeModel();
  return bytes;
}

void BM_ReadMdx(benchmark::State& state) {
  const std::string& bytes = Model();
  for (auto _ : state) {
    // A new model each time: its allocations and its destruction belong to the measured time, and
    // nothing is reused from the iteration before.
    MdxModel m;
    ReadMdx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "large.mdx", m);
    benchmark::DoNotOptimize(m.Geosets.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["model_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReadMdx)->Unit(benchmark::kMillisecond);

void BM_LoadMdxFile(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "zabu-bench-large.mdx";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the first load.
  std::ofstream(file, std::ios::binary).write(Model().data(), std::streamsize(Model().size()));
  for (auto _ : state) {
    MdxModel m;
    LoadMdx(file.string(), m);
    benchmark::DoNotOptimize(m.Geosets.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Model().size()));
  fs::remove(file);
}
BENCHMARK(BM_LoadMdxFile)->Unit(benchmark::kMillisecond);

// The game's model set, as the start-up loads it.
const char* const GameModels[] = {"AltarOfKings",         "caisse", "zergling", "SelectionCircle",
                                  "SelectionCircleLight", "Flag"};

// One iteration loads all six models, and the byte count is the sum of their file sizes. file_size
// throws if a file is missing, so main registers this benchmark only for a folder that has them
// all.
void BM_LoadGameModelSet(benchmark::State& state, fs::path dir) {
  size_t bytes = 0;
  for (const char* name : GameModels) bytes += fs::file_size(dir / "Models" / (std::string(name) + ".mdx"));
  for (auto _ : state) {
    for (const char* name : GameModels) {
      MdxModel m;
      LoadMdx((dir / "Models" / (std::string(name) + ".mdx")).string(), m);
      benchmark::DoNotOptimize(m.Geosets.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_DecodeTGA(benchmark::State& state) {
  const int side = int(state.range(0)), bits = int(state.range(1));
  // The pixel data must match the size in the header: 256 x 256 at 24 bits needs 196,608 bytes.
  // The pixels all share one byte value, so the image content is uniform.
  const std::string file = Tga(uint16_t(side), uint16_t(side), uint8_t(bits),
                               std::string(size_t(side) * size_t(side) * size_t(bits / 8), '\x5a'));
  for (auto _ : state) {
    TTgaImage image;
    std::string refusal;
    DecodeTGA(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "bench.tga", image, refusal);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
// The arguments are the side length in pixels and the bits per pixel.
BENCHMARK(BM_DecodeTGA)->Args({256, 24})->Args({1024, 24})->Args({1024, 32})->Unit(benchmark::kMicrosecond);

}  // namespace

// Replaces the library's standard main because one benchmark depends on a folder found at run
// time, and it has to be registered before the benchmarks run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The game folder, when the content has been built: $ZABU_GAME_DIR, or the
  // build tree's game folder seen from bench/ or from the build folder.
  std::vector<fs::path> candidates{"../game", "game"};
  // Put in front, so the variable wins over the relative folders; if its folder is incomplete, the
  // others are still tried.
  if (const char* env = std::getenv("ZABU_GAME_DIR")) candidates.insert(candidates.begin(), env);
  for (const fs::path& dir : candidates) {
    // With an error code, a folder that does not exist gives false instead of an exception, and
    // the search goes on.
    std::error_code ec;
    bool complete = true;
    for (const char* name : GameModels)
      complete = complete && fs::is_regular_file(dir / "Models" / (std::string(name) + ".mdx"), ec);
    if (complete) {
      benchmark::RegisterBenchmark("BM_LoadGameModelSet", BM_LoadGameModelSet, dir)->Unit(benchmark::kMillisecond);
      // The first complete folder is enough; going on could register the same benchmark twice.
      break;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
