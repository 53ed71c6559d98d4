// The interface drawn on a real OpenGL context: scaled to the window, the
// backdrop under the textures under the font strings, handlers run while
// drawing, hidden and virtual subtrees skipped.
#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/AssetFixture.h"
#include "assets/FFonts.h"
#include "assets/FTextures.h"
#include "interface/FInterfaceDraw.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "render/FDisplay.h"
#include "scripting/ScriptFixture.h"
#include "support/GlContext.h"

namespace {

int32_t AddFrame(const std::string& name, int32_t parent = 0) {
  auto f = std::make_unique<FrameType>();
  f->name = name;
  f->parent = f->relativeTo = parent;
  f->width = FrameTable[static_cast<size_t>(parent)]->width;
  f->height = FrameTable[static_cast<size_t>(parent)]->height;
  FrameTable.push_back(std::move(f));
  const auto index = static_cast<int32_t>(FrameTable.size() - 1);
  FrameTable[static_cast<size_t>(parent)]->childFrames.push_back(index);
  return index;
}
FrameType& Frame(int32_t i) { return *FrameTable[static_cast<size_t>(i)]; }

// An 800 x 600 window (half the interface's size) over a blue background.
struct InterfaceDrawTest : GlContextTest {
  std::unique_ptr<TempWorkDir> dir;

  InterfaceDrawTest() {
    width = 800;
    height = 600;
  }
  void SetUp() override {
    dir = std::make_unique<TempWorkDir>();
    OpenLog();
    GlContextTest::SetUp();
    // 'A' is one 8 x 8 opaque white glyph in both fonts.
    const std::string font = fixture::Glf(8, 8, 'A', 'A', {{1, 1, 0, 0, 1, 1}}, std::string(8 * 8 * 2, '\xff'));
    WriteFileBytes("Fonts/Thorndale14.glf", font);
    WriteFileBytes("Fonts/Thorndale16.glf", font);
    LoadDefaultFont();
    CreateFontCache();
    CreateTextureCache();
    // A 2 x 2 opaque red image (BGRA).
    WriteFileBytes("Textures/Red.tga",
                   fixture::Tga(2, 2, 32,
                                std::string("\x00\x00\xff\xff", 4) + std::string("\x00\x00\xff\xff", 4) +
                                    std::string("\x00\x00\xff\xff", 4) + std::string("\x00\x00\xff\xff", 4)));
    ResetScripting();
    ResetInterface();
    ScriptHost = LuaScriptHost;
    RestartScripting();
    glViewport(0, 0, width, height);
  }
  void TearDown() override {
    ScriptHost = NoScriptHost;
    CloseScripting();
    ResetInterface();
    GlContextTest::TearDown();
    dir.reset();
  }

  void DrawOnBlue() {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawOverlay(false);
  }
  // RGB of the window pixel at (x, y) from the top-left corner.
  std::array<int, 3> Pixel(int x, int y) const {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  static bool Near(std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[i] - want[i]) > 3) return false;
    return true;
  }
};

constexpr std::array<int, 3> Blue{0, 0, 255}, Backdrop{26, 26, 26}, Red{255, 0, 0};

// The same interface in windows of 800 x 600 (half scale) and 640 x 480 (0.4).
struct ScaledDrawTest : InterfaceDrawTest, ::testing::WithParamInterface<int> {
  ScaledDrawTest() {
    width = GetParam();
    height = GetParam() * 3 / 4;
  }
  // Window pixel of an interface coordinate, nudged inside by a pixel.
  int At(int units, int nudge) const { return units * width / 1600 + nudge; }
};

TEST_P(ScaledDrawTest, BackdropUnderTextureUnderText) {
  const int32_t panel = AddFrame("Panel");
  Frame(panel).EnableKeyboard = true;
  Frame(panel).width = 400;
  Frame(panel).height = 300;
  Frame(panel).x = 200;
  Frame(panel).y = 100;

  auto red = std::make_unique<TextureType>();
  red->path = "Textures/Red.tga";
  red->parent = red->relativeTo = panel;
  red->width = red->height = 100;
  TextureTable.push_back(std::move(red));
  Frame(panel).childTextures.push_back(0);

  auto text = std::make_unique<FontStringType>();
  text->text = "AA";
  text->parent = text->relativeTo = panel;
  FontStringTable.push_back(std::move(text));
  Frame(panel).childFontStrings.push_back(0);

  DrawOnBlue();
  // The panel covers units 200..599 x 100..399; the texture the first 100 x 100 of it.
  EXPECT_TRUE(Near(Pixel(At(200, -1), At(240, 0)), Blue));
  EXPECT_TRUE(Near(Pixel(At(500, 0), At(240, 0)), Backdrop));
  EXPECT_TRUE(Near(Pixel(At(600, -1), At(400, -1)), Backdrop));
  EXPECT_TRUE(Near(Pixel(At(600, 1), At(400, 1)), Blue));
  EXPECT_TRUE(Near(Pixel(At(280, 0), At(180, 0)), Red));
  EXPECT_TRUE(Near(Pixel(At(320, 0), At(180, 0)), Backdrop));
  // The text, measured 16 x 8 units, sits at the panel's corner over the
  // texture, in white.
  EXPECT_EQ(FontStringTable[0]->width, 16);
  EXPECT_EQ(FontStringTable[0]->height, 8);
  EXPECT_EQ(FontStringTable[0]->absLeft, 200);
  EXPECT_EQ(Pixel(At(204, 0), At(104, 0))[1], 255);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
INSTANTIATE_TEST_SUITE_P(WindowWidths, ScaledDrawTest, ::testing::Values(800, 640));

TEST_F(InterfaceDrawTest, AnEmptyPathIsLaidOutButNotDrawn) {
  auto t = std::make_unique<TextureType>();
  t->width = t->height = 200;
  t->x = 20;
  TextureTable.push_back(std::move(t));
  Frame(0).childTextures.push_back(0);
  DrawOnBlue();
  EXPECT_EQ(TextureTable[0]->absLeft, 20);
  EXPECT_TRUE(Near(Pixel(50, 50), Blue));
}

// A frame that hides itself in "OnUpdate" is still drawn, with its subtree,
// in this pass; from the next pass on neither runs nor draws.
TEST_F(InterfaceDrawTest, UpdateHandlersRunForVisibleFramesOnly) {
  const int32_t self = AddFrame("SelfHiding");
  Frame(self).EnableKeyboard = true;
  Frame(self).width = Frame(self).height = 100;
  Frame(self).scripts.OnUpdate = "a = (a or 0) + 1 SetVisible('SelfHiding', false)";
  const int32_t child = AddFrame("Child", self);
  Frame(child).scripts.OnUpdate = "b = (b or 0) + 1";
  const int32_t broken = AddFrame("Broken");
  Frame(broken).scripts.OnUpdate = "error('broken handler')";
  const int32_t templ = AddFrame("Template");
  Frame(templ).virtual_ = true;
  Frame(templ).scripts.OnUpdate = "v = 1";
  const int32_t after = AddFrame("After");
  Frame(after).scripts.OnUpdate = "c = (c or 0) + 1";

  DrawOnBlue();
  EXPECT_TRUE(Near(Pixel(10, 10), Backdrop));
  DrawOnBlue();
  EXPECT_TRUE(Near(Pixel(10, 10), Blue));
  EXPECT_EQ(Global("a"), "number 1");
  EXPECT_EQ(Global("b"), "number 1");
  EXPECT_EQ(Global("c"), "number 2");
  EXPECT_EQ(Global("v"), "nil");
}

// Nothing is drawn, and nothing fails, before the first interface load.
TEST_F(InterfaceDrawTest, NoRegistryNoInterface) {
  FrameTable.clear();
  DrawOnBlue();
  EXPECT_TRUE(Near(Pixel(10, 10), Blue));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

// A one-colour image (the console's shade: translucent black) is drawn as its
// colour, without texturing: the same pixels as the textured quad, whatever
// the image's size and the quad's, over the ground it blends with.
TEST_F(InterfaceDrawTest, AOneColourImageIsDrawnAsItsColourWithTheSamePixels) {
  auto repeat = [](const std::string& bgra, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += bgra;
    return s;
  };
  WriteFileBytes("Textures/Shade.tga", fixture::Tga(8, 8, 32, repeat(std::string("\x00\x00\x00\x78", 4), 64)));
  WriteFileBytes("Textures/Tint.tga", fixture::Tga(3, 5, 24, repeat("\x40\xc0\x20", 15)));
  WriteFileBytes("Textures/Two.tga", fixture::Tga(2, 1, 32, std::string("\x00\x00\xff\x80\x00\xff\x00\x80", 8)));
  const int32_t panel = AddFrame("Panel");
  const std::pair<const char*, int> images[] = {
      {"Textures/Shade.tga", 0}, {"Textures/Tint.tga", 350}, {"Textures/Two.tga", 700}};
  for (const auto& [path, x] : images) {
    auto t = std::make_unique<TextureType>();
    t->path = path;
    t->parent = t->relativeTo = panel;
    t->width = 333;
    t->height = 257;
    t->x = x + 17;
    t->y = 31;
    TextureTable.push_back(std::move(t));
    Frame(panel).childTextures.push_back(static_cast<int32_t>(TextureTable.size() - 1));
  }
  auto picture = [&] {
    DrawOnBlue();
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  };
  const auto plain = picture();
  TTexel texel;
  ASSERT_TRUE(OneColourTexture("Textures/Shade.tga", texel));
  EXPECT_EQ(texel, (TTexel{0, 0, 0, 0x78}));
  ASSERT_TRUE(OneColourTexture("textures/tint.tga", texel));
  EXPECT_EQ(texel, (TTexel{0x20, 0xc0, 0x40, 255}));
  EXPECT_FALSE(OneColourTexture("Textures/Two.tga", texel));
  EXPECT_TRUE(Near(Pixel(100, 100), {0, 0, 135}));  // the shade over blue: 255 * (1 - 120 / 255)

  // The same drawn textured, as every other image is.
  for (auto& one : TextureTexels) one.reset();
  EXPECT_TRUE(picture() == plain);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
