// The text cache changes no pixel: whole frames with the game's own interface
// (the console full of the welcome text, the HUD, the unit panel) drawn with
// the cache off, then with it on, are equal in every channel of every pixel,
// when the frame repeats (the texts come from the cache) and when what lies
// under the texts changes (the view moves, a unit walks under the console,
// a text changes).
#include <GL/gl.h>

#include <filesystem>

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
  std::vector<uint8_t> Frame() {
    DrawFrame(false);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  // The frame as the seven passes draw it, and as the cache draws it twice.
  void ExpectSamePictures(const char* what) {
    SCOPED_TRACE(what);
    TextCacheEnabled = false;
    const auto plain = Frame();
    TextCacheEnabled = true;
    const uint64_t hits = TextCacheHits;
    const auto first = Frame();
    const auto second = Frame();
    EXPECT_GT(TextCacheHits, hits) << "nothing came from the cache";
    EXPECT_TRUE(first == plain) << Differing(first, plain) << " bytes differ";
    EXPECT_TRUE(second == plain) << Differing(second, plain) << " bytes differ";
  }
  static size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }
};

TEST_F(TextCacheTest, FramesWithTheCacheEqualFramesWithout) {
  ExpectSamePictures("the console and the HUD over the bare ground");
  TUnit& u = CreateUnit(2560, 2560, UnitTypes[0], 1);
  u.Selected = true;
  Selection = {&u};
  ExpectSamePictures("the unit panel as well");
  // The texts' pictures were made over other pixels: none may be reused.
  TextCacheEnabled = true;
  Frame();
  Camera.CenterX += 3;
  Camera.CenterY -= 5;
  ClampCamera();
  ExpectSamePictures("the view moved under the texts");
  // A creature under the console's lines (upper left), then gone again.
  TUnit& under = CreateUnit(static_cast<int32_t>(Camera.CenterX) - 420, static_cast<int32_t>(Camera.CenterY) + 330,
                            UnitTypes[6], 2);
  ExpectSamePictures("an altar under the console");
  under.Heading = 1;
  ExpectSamePictures("the altar turned");
  ConsoleAddLine("A new line moves the others up");
  ExpectSamePictures("a new console line");
}

}  // namespace
