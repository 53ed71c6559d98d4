/*
 * Checks the arrays that GenerateTerrain fills in the global Squares: corner positions, atlas
 * coordinates and the random mix of grass cells. The map is 80 by 80 tiles with eight values each,
 * so tile (x, y) starts at 8 * (80 * x + y) and 51200 values are in use. Each call overwrites
 * Squares, so a test must copy what it wants to compare later.
 */
#include "render/FTerrain.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

TEST(Terrain, TileZeroAndTheLayoutOfTheArrays) {
  GenerateTerrain(1);
  EXPECT_EQ(Squares.Vertices.size(), 76800u);
  EXPECT_EQ(Squares.TextureCoordinates.size(), 51200u);
  const std::vector<float> tile0(Squares.Vertices.begin(), Squares.Vertices.begin() + 8);
  EXPECT_EQ(tile0, (std::vector<float>{0, 64, 64, 64, 64, 0, 0, 0}));
  // Tile (2, 5) starts at value 8 * (80 * 2 + 5).
  const size_t t = 8 * (80 * 2 + 5);
  const std::vector<float> tile(Squares.Vertices.begin() + t, Squares.Vertices.begin() + t + 8);
  EXPECT_EQ(tile, (std::vector<float>{128, 384, 192, 384, 192, 320, 128, 320}));
  // The last tile ends at the map's far corner; the reserve beyond stays zero.
  EXPECT_EQ(Squares.Vertices[51200 - 6], 5120);
  // The far corner is the last tile's second corner, values 2 and 3 of its eight, hence the
  // offsets -6 and -5.
  EXPECT_EQ(Squares.Vertices[51200 - 5], 5120);
  for (size_t k = 51200; k < Squares.Vertices.size(); ++k) ASSERT_EQ(Squares.Vertices[k], 0) << k;
}

TEST(Terrain, EveryTileShowsOneGrassCellOfTheAtlas) {
  for (uint32_t seed : {1u, 2u, 99u}) {
    GenerateTerrain(seed);
    std::set<int> columns, rows;
    for (size_t t = 0; t < 6400; ++t) {
      const double* c = &Squares.TextureCoordinates[8 * t];
      const double s0 = c[0], s1 = c[2], t0 = c[5], t1 = c[1];
      // Exact comparison works because eighths and quarters have exact binary forms.
      ASSERT_EQ(s1 - s0, 1.0 / 8);
      ASSERT_EQ(t1 - t0, 1.0 / 4);
      // corners 0..3: (s0,t1) (s1,t1) (s1,t0) (s0,t0)
      ASSERT_EQ(c[6], s0);
      ASSERT_EQ(c[4], s1);
      ASSERT_EQ(c[3], t1);
      ASSERT_EQ(c[7], t0);
      columns.insert(static_cast<int>(s0 * 8));
      rows.insert(static_cast<int>(t0 * 4));
    }
    EXPECT_EQ(columns, (std::set<int>{4, 5, 6}));
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3}));
  }
}

TEST(Terrain, MostlyColumnFourAndDifferentArrangementsPerSeed) {
  GenerateTerrain(7);
  const auto first = Squares.TextureCoordinates;
  int column4 = 0;
  for (size_t t = 0; t < 6400; ++t) column4 += first[8 * t] == 0.5;
  // A tile is in column 4 when s0 is 4 / 8. The expected share is about 0.913, and with 6400 tiles
  // chance moves it by roughly 0.004, so 0.02 leaves ample room.
  EXPECT_NEAR(column4 / 6400.0, 21.0 / 23, 0.02);
  GenerateTerrain(8);
  EXPECT_NE(first, Squares.TextureCoordinates);
}

}  // namespace
