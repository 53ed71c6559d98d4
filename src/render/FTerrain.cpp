// Render layer: camera, terrain, models, the scene frame and the pointer.
// Terrain generation and culling (no graphics library calls here).
#include "render/FTerrain.h"

#include <chrono>
#include <random>

#include "render/FView.h"

// Builds the ground's vertex and texture-coordinate arrays from a seed, then picks the tiles to
// draw for the current frustum. GenerateTerrain fills Squares; VisibleTerrainIndices yields only
// indices into it, testing tile centres worked out afresh from i and j, so both must number tiles
// as 80 i + j.
TTile TerrainTile;
TSquares Squares;

void InitTerrain() {
  GenerateTerrain(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void GenerateTerrain(uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  TerrainTile = TTile{};
  Squares.Vertices.assign(76800, 0.0f);
  Squares.TextureCoordinates.assign(51200, 0.0);
  const double n = TerrainTile.Narrow ? 4 : 8;
  for (int i = 0; i < TerrainTiles; ++i) {
    for (int j = 0; j < TerrainTiles; ++j) {
      // Draws 0 to 22: up to 20 gives column 4, 21 gives 5, 22 gives 6. This draw comes before the
      // row's, so swapping them changes the ground a seed gives.
      const int a = below(23);
      const int v = a <= 20 ? 4 : a - 16;  // column 4 mostly, 5 and 6 now and then
      const int r = below(4);
      const size_t t = static_cast<size_t>(TerrainTiles * i + j);
      const float x0 = static_cast<float>(TerrainTileSize * i), x1 = static_cast<float>(TerrainTileSize * (i + 1));
      const float y0 = static_cast<float>(TerrainTileSize * j), y1 = static_cast<float>(TerrainTileSize * (j + 1));
      const float corners[8] = {x0, y1, x1, y1, x1, y0, x0, y0};
      const double s0 = v / n, s1 = (v + 1) / n, t0 = r / 4.0, t1 = (r + 1) / 4.0;
      const double coords[8] = {s0, t1, s1, t1, s1, t0, s0, t0};
      for (int k = 0; k < 8; ++k) {
        Squares.Vertices[8 * t + k] = corners[k];
        Squares.TextureCoordinates[8 * t + k] = coords[k];
      }
    }
  }
}

void VisibleTerrainIndices(std::vector<uint32_t>& indices) {
  indices.clear();
  indices.reserve(4 * TerrainTiles * TerrainTiles);
  for (int i = 0; i < TerrainTiles; ++i) {
    for (int j = 0; j < TerrainTiles; ++j) {
      const float cx = (i + 0.5f) * TerrainTileSize, cy = (j + 0.5f) * TerrainTileSize;
      if (!SphereInFrustum(cx, cy, 0, TerrainTileRadius)) continue;
      const uint32_t t = static_cast<uint32_t>(TerrainTiles * i + j);
      // Indices count (x, y) pairs, not floats: i = 1, j = 2 is t = 82, vertices 328 to 331.
      indices.insert(indices.end(), {4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 3});
    }
  }
}
