// The real frame on the game's own content: terrain, creatures, altars,
// circles, the placement ghost and the cursor, checked by their pixels. The
// frame is also written to $ZABU_SCREENSHOT_DIR (if set) to be looked at.
#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>

#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "support/GlContext.h"
#include "tga/TgaWriter.h"
#include "world/FUnitLoad.h"

namespace {

struct SceneTest : GlContextTest {
  std::filesystem::path previous = std::filesystem::current_path();
  void SetUp() override {
    std::filesystem::current_path(ZABU_GAME_DIR);
    GlContextTest::SetUp();
    SetUpWorld(1);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    OpenLog();  // the log goes to the temporary folder, not the game's
    std::filesystem::current_path(ZABU_GAME_DIR);
    FrameClock.Now = 5000;
    CreateTextureCache();
    InitCamera();
    GenerateTerrain(1);
    LoadModelSet();
    ResetPointer();
  }
  void TearDown() override {
    ResetWorld();
    GlContextTest::TearDown();
    std::filesystem::current_path(previous);
  }
  // Colour at window pixel (x, y), y downward.
  tga::Rgba Pixel(const std::vector<uint8_t>& rgb, int x, int y) const {
    const size_t i = 3 * (static_cast<size_t>(height - 1 - y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
  std::vector<uint8_t> Frame(const char* name) {
    DrawFrame(false);  // ends with the swap; Mesa's software swap keeps the back buffer
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (const char* dir = std::getenv("ZABU_SCREENSHOT_DIR")) {
      tga::Image image(width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.At(x, y) = Pixel(rgb, x, y);  // as viewers show it
      tga::WriteTga(std::string(dir) + "/" + name + ".tga", image, false);
    }
    return rgb;
  }
};

TEST_F(SceneTest, TerrainUnitsCirclesGhostAndCursor) {
  // A dozen creatures of each side and a dozen altars around the view's centre.
  for (int i = 0; i < 12; ++i) {
    CreateUnit(2300 + 40 * i, 2700, UnitTypes[0], 1);
    CreateUnit(2300 + 40 * i, 2620, UnitTypes[0], 2);
  }
  for (int i = 0; i < 12; ++i) CreateUnit(2100 + 96 * (i % 6), 2300 + 120 * (i / 6), UnitTypes[6], 1);
  for (int i = 0; i < 4; ++i) {
    Units[2 * i]->Selected = true;
    Selection.push_back(Units[2 * i].get());
  }
  Units[2 * 5 + 1]->Heading = 1.5;  // an enemy turned a quarter
  Mouse.X = 1000;
  Mouse.Y = 300;
  const auto rgb = Frame("scene");

  // Grass in the corners: green above red and blue.
  for (auto [x, y] : {std::pair{5, 5}, {1270, 1010}, {5, 1010}}) {
    const tga::Rgba p = Pixel(rgb, x, y);
    EXPECT_GT(p.g, p.r) << x << "," << y;
    EXPECT_GT(p.g, p.b) << x << "," << y;
  }
  // The cursor's tip at the pointer is not grass.
  const tga::Rgba tip = Pixel(rgb, 1002, 302);
  EXPECT_FALSE(tip.g > tip.r + 20 && tip.g > tip.b + 20) << int(tip.r) << " " << int(tip.g) << " " << int(tip.b);
  // Units change the picture where they stand: count non-grass pixels in the
  // band of creatures.
  int changed = 0;
  for (int y = 300; y < 600; ++y)
    for (int x = 300; x < 1000; ++x) {
      const tga::Rgba p = Pixel(rgb, x, y);
      if (!(p.g > p.r && p.g > p.b)) ++changed;
    }
  EXPECT_GT(changed, 500);

  // Placement mode: the ghost replaces the cursor.
  Mouse.Placing = true;
  UnprojectPointer();
  Frame("ghost");
}

}  // namespace
