// The game's own content drawn by the engine in a real context: the model set
// loads from the game folder, and zerglings, their team colour, a selection
// circle and the altar with its fire show up on the terrain. Reads the files
// the build wrote into the game folder (the content programs run before the
// tests). Set ZABU_CONTENT_SHOT to a file name to keep the frame as a TGA
// (rows bottom-up, as the frame buffer reads).
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "world/FUnitLoad.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct SceneTest : GlContextTest {
  TempWorkDir dir;

  void SetUp() override {
    GlContextTest::SetUp();
    namespace fs = std::filesystem;
    for (const char* sub : {"Models", "Textures"}) {
      fs::path from = fs::path(ZABU_GAME_DIR) / sub;
      ASSERT_TRUE(fs::exists(from)) << from << " missing: build the game_content target first";
      fs::copy(from, sub, fs::copy_options::recursive);
    }
    OpenLog();
    CreateTextureCache();
    ResetWorld();
    UnitTypes.assign(7, TUnitAttributes{});
    UnitTypes[0].name = "Zergling";
    UnitTypes[0].model = "zergling.mdx";
    UnitTypes[0].size = 1;
    UnitTypes[0].hp = 35;
    UnitTypes[0].modelscale = 6;
    UnitTypes[6].name = "Altar of Kings";
    UnitTypes[6].model = "AltarOfKings.mdx";
    UnitTypes[6].size = 4;
    UnitTypes[6].hp = 900;
    UnitTypes[6].modelscale = 10;
    InitMap(MapCells, MapCells);
    PlayerId = 1;
    ResetPointer();
    Mouse.X = 640;  // mid-screen
    Mouse.Y = 512;
    FrameClock.Now = 3000;
    LoadModelSet();
    InitCamera();
    GenerateTerrain(5);
  }
  void TearDown() override {
    ResetWorld();
    GlContextTest::TearDown();
  }

  std::vector<uint8_t> Frame(bool units) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetupView();
    glEnable(GL_DEPTH_TEST);
    DrawTerrain();
    if (units) DrawUnits(false);
    glFinish();
    std::vector<uint8_t> px(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // Pixel at (x, y) from the top-left corner.
  Rgb At(const std::vector<uint8_t>& px, int x, int y) const {
    const uint8_t* p = &px[(size_t(height - 1 - y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // The window pixel of a world point.
  static std::pair<int, int> PixelOf(double x, double y, double z = 0) {
    const auto [sx, sy] = ScreenOf(x, y, z);
    return {int(sx), int(sy)};
  }
  // Pixels within r of (cx, cy) that pass the test.
  template <class F>
  int Count(const std::vector<uint8_t>& px, std::pair<int, int> c, int r, F test) const {
    int n = 0;
    for (int y = c.second - r; y <= c.second + r; ++y)
      for (int x = c.first - r; x <= c.first + r; ++x)
        if (x >= 0 && y >= 0 && x < width && y < height && test(At(px, x, y), x, y)) ++n;
    return n;
  }
  void KeepShot(const std::vector<uint8_t>& px) const {
    const char* file = std::getenv("ZABU_CONTENT_SHOT");
    if (!file) return;
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = 24;
    for (size_t i = 0; i < px.size(); i += 3) {
      out.push_back(char(px[i + 2]));
      out.push_back(char(px[i + 1]));
      out.push_back(char(px[i]));
    }
    WriteFileBytes(std::string(file), out);
  }
};

TEST_F(SceneTest, UnitsAndTheAltarShowOnTheGround) {
  ASSERT_EQ(ModelSet.size(), 6u);
  std::vector<uint8_t> ground = Frame(false);
  TUnit& a = CreateUnit(2600, 2568, UnitTypes[0], 1);
  CreateUnit(2640, 2600, UnitTypes[0], 1).Heading = 2.0;
  CreateUnit(2620, 2520, UnitTypes[0], 2).Heading = 4.0;
  TUnit& altar = CreateUnit(2472, 2568, UnitTypes[6], 1);
  a.Selected = true;
  Selection.push_back(&a);
  std::vector<uint8_t> scene = Frame(true);
  KeepShot(scene);

  auto changed = [&](const std::pair<int, int>& c, int r) {
    return Count(scene, c, r, [&](Rgb p, int x, int y) {
      Rgb q = At(ground, x, y);
      return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 40;
    });
  };
  for (const auto& u : Units) {
    SCOPED_TRACE(u->Model);
    auto c = PixelOf(u->Position.x, u->Position.y, 4);
    if (u->Model == "zergling.mdx") {
      EXPECT_GT(changed(c, 14), 60);   // a body of about 24 x 13 pixels
      EXPECT_LT(changed(c, 14), 700);  // not a blot over its neighbours
      // Team colour: the spines, a few pure red pixels at this size for the
      // player's own, blue for player 2's (and never the other side's colour).
      const int red = Count(scene, c, 14, [](Rgb p, int, int) { return p.r > 160 && p.g < 70 && p.b < 70; });
      const int blue = Count(scene, c, 14, [](Rgb p, int, int) { return p.b > 200 && p.r < 40 && p.g < 110; });
      EXPECT_GT(u->Owner == PlayerId ? red : blue, 0);
      EXPECT_EQ(u->Owner == PlayerId ? blue : red, 0);
    } else {
      EXPECT_GT(changed(c, 34), 2000);  // about 66 pixels across
      // Fire: bright yellow-white pixels.
      EXPECT_GT(Count(scene, c, 34, [](Rgb p, int, int) { return p.r > 230 && p.g > 170; }), 10);
    }
  }
  // The selection circle of an own unit: cyan ring around the first zergling.
  auto c = PixelOf(a.Position.x, a.Position.y);
  EXPECT_GT(Count(scene, c, 16, [](Rgb p, int, int) { return p.g > 200 && p.b > 200 && p.r < 160; }), 30);
  (void)altar;
}

}  // namespace
