// The text cache against the seven passes it stands for, with the game's own
// font and interface: whole frames (the console full of the welcome text,
// the HUD, the unit panel) drawn with the cache and without it are the same
// picture but for the rounding of the passes' blends, when the frame repeats
// (the texts come from the cache) and when what lies under the texts changes;
// over black they are the same at any scale and fraction of a pixel; a run that fills the atlas, a context without
// framebuffer objects and the texture cache's numbering.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/FFonts.h"
#include "assets/FTextures.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "scripting/FLua.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "world/FUnitLoad.h"

namespace {

using TPicture = std::vector<uint8_t>;  // RGBA rows from the bottom

// How two pictures differ in red, green and blue (alpha is not shown).
struct TDifference {
  int Most = 0;         // levels, in the worst channel
  size_t Channels = 0;  // channels that differ at all
  size_t MoreThanOne = 0;
};

TDifference Compare(const TPicture& a, const TPicture& b) {
  TDifference d;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (i % 4 == 3) continue;
    const int levels = std::abs(int(a[i]) - int(b[i]));
    d.Most = std::max(d.Most, levels);
    d.Channels += levels != 0;
    d.MoreThanOne += levels > 1;
  }
  return d;
}

struct TextCacheTest : GlContextTest {
  // The game's folders seen from a temporary one, where the log goes (the
  // interface's scripts write to it while it loads).
  TempWorkDir dir;
  void SetUp() override {
    for (const char* folder : {"Data", "Interface", "Models", "Textures", "Fonts"})
      std::filesystem::create_directory_symlink(std::filesystem::path(ZABU_GAME_DIR) / folder, folder);
    GlContextTest::SetUp();
    SetUpWorld(1);
    OpenLog();
    FrameClock = TFrameClock{};
    FrameClock.Now = 5000;
    CreateTextureCache();
    InitCamera();
    GenerateTerrain(1);
    LoadModelSet();
    LoadDefaultFont();
    CreateFontCache();
    ScriptHost = LuaScriptHost;
    LoadInterface();
    WriteWelcomeText();
    ResetPointer();
    Mouse.X = 700;
    Mouse.Y = 600;
  }
  void TearDown() override {
    TextCacheEnabled = true;
    ResetWorld();
    GlContextTest::TearDown();
  }
  TPicture Read() const {
    TPicture rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  TPicture Frame() {
    DrawFrame(false);
    return Read();
  }
  // The frame as the seven passes draw it, and as the cache draws it twice
  // (the second time every text comes from the cache).
  void ExpectSamePictures(const char* what) {
    SCOPED_TRACE(what);
    TextCacheEnabled = false;
    const TPicture plain = Frame();
    TextCacheEnabled = true;
    Frame();
    const uint64_t hits = TextCacheHits;
    const TPicture cached = Frame();
    EXPECT_GE(TextCacheHits - hits, 10u) << "the texts did not come from the cache";
    ExpectRounding(Compare(cached, plain));
  }
  // What the rounding of seven blends against one can make: a level or two,
  // a few levels at the glyphs' edges, in few channels. A text in the wrong
  // place or made over other pixels differs by tens of levels.
  static void ExpectRounding(const TDifference& d) {
    EXPECT_LE(d.Most, 4) << d.Channels << " channels differ";
    EXPECT_LT(d.MoreThanOne, 2000u) << "of " << d.Channels << " differing channels";
  }

  // Texts straight onto a black window under a pixel projection scaled by
  // (sx, sy), each at its place, with the cache or pass by pass.
  TPicture TextsOverBlack(const std::vector<TPlacedText>& texts, double sx, double sy, bool cached, float r = 1,
                          float g = 1, float b = 1) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(sx, sy, 1);
    glColor3f(r, g, b);
    if (cached) {
      DrawTextsCached(texts, "");
    } else {
      for (const TPlacedText& t : texts) {
        glPushMatrix();
        glTranslated(t.X, t.Y, 0);
        DrawText(std::string(t.Text), "");
        glPopMatrix();
      }
    }
    glFinish();
    return Read();
  }
};

TEST_F(TextCacheTest, FramesWithTheCacheAreFramesWithoutButForRounding) {
  ExpectSamePictures("the console and the HUD over the bare ground");
  TUnit& u = CreateUnit(2560, 2560, UnitTypes[0], 1);
  u.Selected = true;
  Selection = {&u};
  ExpectSamePictures("the unit panel as well");
  Camera.CenterX += 3;
  Camera.CenterY -= 5;
  ClampCamera();
  ExpectSamePictures("the view moved under the texts");
  // A creature under the console's lines (upper left), then turned.
  TUnit& under = CreateUnit(static_cast<int32_t>(Camera.CenterX) - 420, static_cast<int32_t>(Camera.CenterY) + 330,
                            UnitTypes[6], 2);
  ExpectSamePictures("an altar under the console");
  under.Heading = 1;
  ExpectSamePictures("the altar turned");
  ConsoleAddLine("A new line moves the others up");
  ExpectSamePictures("a new console line");
}

// Over black the image is what the passes leave there; only the place where
// it is made (its slot in the atlas, not the window) moves the texture
// coordinates' rounding, by a level or two at a few glyph edges.
TEST_F(TextCacheTest, OverBlackTheImageIsThePasses) {
  const std::string line = "Right click on the map: move (12%) \xe9t\xe9 [gj|Q]";
  struct TCase {
    double ScaleX, ScaleY, X, Y;
    float R, G, B;
  } cases[] = {
      {1, 1, 10, 20, 1, 1, 1},            // whole pixels
      {1, 1, 10.25, 20.5, 1, 1, 1},       // fractions of a pixel
      {0.8, 0.8533, 17, 33, 1, 1, 1},     // the interface at 1280 x 1024
      {1.5, 1.25, 3.3, 7.7, 1, 0.2f, 0},  // larger, in colour
      {-1, 1, -900, 40, 1, 1, 1},         // mirrored
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.ScaleX << " x " << c.ScaleY << " at " << c.X << ", " << c.Y);
    const std::vector<TPlacedText> texts = {{line, c.X, c.Y}};
    const TPicture passes = TextsOverBlack(texts, c.ScaleX, c.ScaleY, false, c.R, c.G, c.B);
    const TPicture made = TextsOverBlack(texts, c.ScaleX, c.ScaleY, true, c.R, c.G, c.B);
    const uint64_t hits = TextCacheHits;
    const TPicture kept = TextsOverBlack(texts, c.ScaleX, c.ScaleY, true, c.R, c.G, c.B);
    EXPECT_EQ(TextCacheHits, hits + 1);
    EXPECT_GT(Compare(passes, TPicture(passes.size(), 0)).Channels, 1000u) << "nothing drawn";
    EXPECT_LE(Compare(made, passes).Most, 2);
    EXPECT_LE(Compare(kept, passes).Most, 2);
  }
}

TEST_F(TextCacheTest, AnImageServesTheSameTextWholePixelsAway) {
  // The console's lines scroll by whole pixels: one image each, wherever.
  const TPicture first = TextsOverBlack({{"Enjoy !", 40.25, 100.5}}, 1, 1, true);
  const uint64_t hits = TextCacheHits;
  const TPicture moved = TextsOverBlack({{"Enjoy !", 47.25, 60.5}}, 1, 1, true);
  EXPECT_EQ(TextCacheHits, hits + 1);
  EXPECT_LE(Compare(moved, TextsOverBlack({{"Enjoy !", 47.25, 60.5}}, 1, 1, false)).Most, 2);
  EXPECT_GT(Compare(moved, first).Channels, 100u);
  // Another fraction of a pixel is another picture, made anew.
  TextsOverBlack({{"Enjoy !", 47.5, 60.5}}, 1, 1, true);
  EXPECT_EQ(TextCacheHits, hits + 1);
}

TEST_F(TextCacheTest, ATextTheWindowCutsIsNotKeptCut) {
  // Half out of the window on the left, then wholly in: drawn whole.
  TextsOverBlack({{"Page Up: earlier lines", -60.25, 100.5}}, 1, 1, true);
  const TPicture inside = TextsOverBlack({{"Page Up: earlier lines", 60.25, 100.5}}, 1, 1, true);
  EXPECT_LE(Compare(inside, TextsOverBlack({{"Page Up: earlier lines", 60.25, 100.5}}, 1, 1, false)).Most, 2);
}

TEST_F(TextCacheTest, ARunThatFillsTheAtlasIsDrawnWhole) {
  // Wide texts, each its own: the atlas (2048 x 1024) holds fewer than these,
  // so it is emptied in the middle of the run, after drawing what waits.
  std::vector<std::string> lines;
  for (int i = 0; i < 150; ++i) lines.push_back(std::to_string(i) + std::string(60, 'W') + std::to_string(i));
  std::vector<TPlacedText> texts;
  for (size_t i = 0; i < lines.size(); ++i)
    texts.push_back({lines[i], double(i % 3) * 7.5, double(i) * 6.8});  // overlapping: the order shows
  const TPicture passes = TextsOverBlack(texts, 1, 1, false);
  // Each text blends over the ones before it: rounding, as over any ground.
  EXPECT_LE(Compare(TextsOverBlack(texts, 1, 1, true), passes).Most, 4);
  EXPECT_LE(Compare(TextsOverBlack(texts, 1, 1, true), passes).Most, 4);
}

TEST_F(TextCacheTest, WithoutFramebufferObjectsTextsTakeTheirPasses) {
  SetTextCacheGl({});
  const std::vector<TPlacedText> texts = {{"Control:", 12.5, 30.25}, {"Enjoy !", 12.5, 50.25}};
  const uint64_t hits = TextCacheHits;
  TextsOverBlack(texts, 0.8, 0.85, true);
  const TPicture cached = TextsOverBlack(texts, 0.8, 0.85, true);
  EXPECT_EQ(TextCacheHits, hits);
  EXPECT_EQ(Compare(cached, TextsOverBlack(texts, 0.8, 0.85, false)).Channels, 0u);
  EXPECT_EQ(FindTextureName("<text cache>"), -1) << "no atlas without a way to draw into it";
}

TEST_F(TextCacheTest, TheAtlasKeepsTheTextureCachesNumbering) {
  TextsOverBlack({{"FPS: 60", 5, 5}}, 1, 1, true);
  const int atlas = FindTextureName("<text cache>");
  ASSERT_GE(atlas, 0);
  UseTexture("Textures/Interface/Panel.blp");  // a file first requested after the atlas
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, FindTextureName("Textures/Interface/Panel.blp") + 1);
  EXPECT_GT(bound, atlas + 1);
}

}  // namespace
