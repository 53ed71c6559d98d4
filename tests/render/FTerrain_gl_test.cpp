// Terrain culling with the game's initial camera in a real context.
#include "render/FTerrain.h"
#include "render/FView.h"
#include "support/GlContext.h"

namespace {

using TerrainCullingTest = GlContextTest;

TEST_F(TerrainCullingTest, OnlyTilesInViewAreDrawn) {
  GenerateTerrain(3);
  InitCamera();
  std::vector<uint32_t> indices;
  VisibleTerrainIndices(indices);
  ASSERT_EQ(indices.size() % 4, 0u);
  const size_t tiles = indices.size() / 4;
  EXPECT_GT(tiles, 200u);
  EXPECT_LT(tiles, 600u);  // of 6400
  std::set<uint32_t> seen;
  for (size_t k = 0; k < indices.size(); k += 4) {
    const uint32_t t = indices[k] / 4;
    EXPECT_EQ(indices[k + 3], 4 * t + 3);
    seen.insert(t);
  }
  const uint32_t centre = 80 * 40 + 40;  // holds the look-at point (2560, 2560)
  const uint32_t behind = 80 * 40 + 15;  // y = 960..1024: behind the eye
  EXPECT_TRUE(seen.count(centre));
  EXPECT_FALSE(seen.count(behind));
  EXPECT_FALSE(seen.count(0));
}

}  // namespace
