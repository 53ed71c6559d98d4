// GLF fonts on a real OpenGL context: texture 0 and DrawText.
#include <filesystem>

#include "AssetFixture.h"
#include "GlContext.h"
#include "assets/FFonts.h"
#include "assets/FTextures.h"

using namespace fixture;

namespace {

// 'A' covers the whole 8 x 8 opaque white image.
std::string SolidFont(int side) {
  // The glyph size is a fraction of the texture, so 8 / side times side gives 8 pixels for each
  // side used here: the 8 and 16 pixel fonts draw the same size and differ only in TexWidth.
  return Glf(side, side, 'A', 'A', {{8.0f / side, 8.0f / side, 0, 0, 1, 1}},
             std::string(size_t(side * side * 2), '\xff'));
}

struct FontTest : GlAssetTest {
  void SetUp() override {
    GlAssetTest::SetUp();
    CreateFontCache();
    WriteFileBytes("Fonts/Thorndale16.glf", SolidFont(8));
  }
};

// The two files differ in side, 16 against 8, so the width of the bound texture tells whose image
// it holds.
TEST_F(FontTest, FontsUploadIntoTextureZeroAndTheLastOneLoadedOwnsIt) {
  CreateTextureCache();
  WriteFileBytes("Fonts/Thorndale14.glf", SolidFont(16));
  LoadDefaultFont();
  EXPECT_EQ(DefaultFont.Tex, 0u);
  EXPECT_EQ(Bound(), 0);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_WIDTH), 16);
  GLfloat wrap = 0;
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GLfloat(GL_CLAMP));
  GlfFont other;
  LoadFont(other, "Fonts/Thorndale16.glf");
  EXPECT_EQ(LevelParameter(GL_TEXTURE_WIDTH), 8);

  // No texture name was generated: the cache's first texture is still 1.
  WriteFileBytes("Textures/Blank.tga", Tga(1, 1, 24, "abc"));
  UseTexture("Textures/Blank.tga");
  EXPECT_EQ(Bound(), 1);
}

TEST_F(FontTest, DrawTextLoadsTheDefaultFontOnceAndLeavesTheColourWithAlphaOne) {
  glColor4f(0.25f, 0.5f, 0.75f, 0.3f);
  DrawText("A", "");
  // With the file gone, a second load would raise TFontError, so the next call passes only if the
  // differently cased name finds the entry already listed.
  std::filesystem::remove("Fonts/Thorndale16.glf");
  DrawText("A", "THORNDALE16");
  EXPECT_EQ(FontNames, std::vector<std::string>{"Thorndale16"});
  EXPECT_EQ(Fonts.size(), 1u);
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_FLOAT_EQ(c[0], 0.25f);
  EXPECT_FLOAT_EQ(c[1], 0.5f);
  EXPECT_FLOAT_EQ(c[2], 0.75f);
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FontTest, AMissingFontRaisesAndIsTriedAgainWithoutUnsettlingTheList) {
  DrawText("A", "");
  EXPECT_THROW(DrawText("A", "Big"), TFontError);
  // Both lists share one index, so a name left behind by the failed load would pair later names
  // with the wrong font.
  EXPECT_EQ(FontNames.size(), Fonts.size());
  WriteFileBytes("Fonts/Big.glf", SolidFont(16));
  DrawText("A", "Big");
  ASSERT_EQ(FontNames, (std::vector<std::string>{"Thorndale16", "Big"}));
  EXPECT_EQ(Fonts[0].TexWidth, 8);
  EXPECT_EQ(Fonts[1].TexWidth, 16);
}

TEST_F(FontTest, DrawTextPaintsTheShadowBehindTheThickenedText) {
  glViewport(0, 0, Size, Size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, Size, Size, 0, -1, 1);  // top-down, as the interface draws
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 0, 0);
  // The literal is split because A is a hex digit: "\x01A" would be read as a single escape.
  DrawText(
      "\x01"
      "A",
      "");  // no glyph for code 1: nothing drawn, no advance
  const std::array<int, 4> red{255, 0, 0, 255}, black{0, 0, 0, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(Pixel(4, 4), red);    // the text, 8 x 8 from the origin
  // The copy from (1, 2) ends at column 8, so only the one from (2, 2) reaches (9, 9).
  EXPECT_EQ(Pixel(9, 9), black);  // the shadow, 8 x 8 from (1, 2) and (2, 2)
  EXPECT_EQ(Pixel(1, 1), red);
  // Left of the shadow, which starts at column 1, and below the text's last row, 7.
  EXPECT_EQ(Pixel(0, 9), white);
  EXPECT_EQ(Pixel(10, 1), white);
  EXPECT_EQ(Pixel(30, 30), white);
}

}  // namespace
