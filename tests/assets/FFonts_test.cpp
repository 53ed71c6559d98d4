// GLF reading and measuring, without a display.
#include <gtest/gtest.h>

#include <limits>

#include "AssetFixture.h"
#include "assets/FFonts.h"
#include "support/TempDir.h"

using namespace fixture;

namespace {

// Three glyphs 'A' .. 'C' in a 256 x 2 texture.
const std::vector<Glyph> ThreeGlyphs = {
    {0.05f, 0.5f, 0.0f, 0.0f, 0.05f, 0.5f},
    {0.0625f, 1.0f, 0.25f, 0.0f, 0.3125f, 1.0f},
    {0.01171875f, 0.25f, 0.5f, 0.0f, 0.51171875f, 0.25f},  // 3 pixels wide
};
const std::string Image256x2(256 * 2 * 2, '\x7f');

std::string ThreeGlyphFont() { return Glf(256, 2, 'A', 'C', ThreeGlyphs, Image256x2); }

// ReadGlf needs somewhere to put the pixels, so a local vector takes them when the caller passes
// no image. The fixed name is the one the expected error messages end with.
GlfFont Read(const std::string& bytes, std::vector<uint8_t>* image = nullptr) {
  GlfFont f;
  std::vector<uint8_t> pixels;
  ReadGlf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "Fonts/t.glf", f, image ? *image : pixels);
  return f;
}

TEST(ReadGlf, HeaderGlyphsAndImage) {
  std::vector<uint8_t> image;
  const GlfFont f = Read(ThreeGlyphFont(), &image);
  EXPECT_EQ(f.Tex, 0u);  // whatever the file says (7)
  EXPECT_EQ(f.TexWidth, 256);
  EXPECT_EQ(f.TexHeight, 2);
  EXPECT_EQ(f.StartChar, 'A');
  EXPECT_EQ(f.EndChar, 'C');
  ASSERT_EQ(f.Chars.size(), 3u);
  EXPECT_FLOAT_EQ(f.Chars[1].dx, 0.0625f);
  EXPECT_FLOAT_EQ(f.Chars[1].tx1, 0.25f);
  EXPECT_FLOAT_EQ(f.Chars[2].ty2, 0.25f);
  EXPECT_EQ(image.size(), 1024u);
  EXPECT_EQ(GlyphOf(f, 'B'), &f.Chars[1]);
  // '@' and 'D' are the direct neighbours of the range. The loop variable is unsigned, so '\xff'
  // arrives as 255 even where char is signed.
  for (unsigned char c : {'@', 'D', '\0', '\xff'}) EXPECT_EQ(GlyphOf(f, c), nullptr) << int(c);
}

TEST(ReadGlf, RefusesHeadersThatDoNotMatchTheFile) {
  const Glyph g{0.1f, 0.1f, 0, 0, 0.1f, 0.1f};
  // The header is six 4-byte fields, so 23 bytes is one short. 'A' to 'Z' asks for 26 glyphs of 24
  // bytes, 624 in all, where 32 follow the header. The huge values catch 32-bit arithmetic: the
  // image size of the huge sides would wrap to 2 bytes and the count of the huge range to -1, yet
  // both must be reported as a file that ends too early.
  const struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"header cut", ThreeGlyphFont().substr(0, 23), "Unexpected end of file : Fonts/t.glf"},
      {"range wider than the table", Glf(2, 2, 'A', 'Z', {g}, std::string(8, 'x')),
       "Unexpected end of file : Fonts/t.glf"},
      {"image cut", ThreeGlyphFont().substr(0, ThreeGlyphFont().size() - 1), "Unexpected end of file : Fonts/t.glf"},
      {"huge sides", Glf(0x7fffffff, 0x7fffffff, 'A', 'A', {g}, ""), "Unexpected end of file : Fonts/t.glf"},
      {"huge range", Glf(2, 2, -0x7fffffff, 0x7fffffff, {g}, ""), "Unexpected end of file : Fonts/t.glf"},
      {"last before first", Glf(2, 2, 'C', 'A', {g}, std::string(8, 'x')), "Invalid font file : Fonts/t.glf"},
      {"negative width", Glf(-2, 2, 'A', 'A', {g}, std::string(8, 'x')), "Invalid font file : Fonts/t.glf"},
  };
  for (const auto& c : cases) {
    try {
      Read(c.file);
      // Reached only if Read returns without throwing; the loop then goes on, so one accepted file
      // doesn't hide the remaining cases.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const TFontError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(ReadGlf, MissingFile) {
  TempWorkDir dir;
  GlfFont f;
  std::vector<uint8_t> image;
  EXPECT_THROW(ReadGlfFile("Fonts/none.glf", f, image), TFontError);
  WriteFileBytes("Fonts/t.glf", ThreeGlyphFont());
  ReadGlfFile("Fonts/t.glf", f, image);
  EXPECT_EQ(f.Chars.size(), 3u);
  WriteFileBytes("Fonts/Sub/u.glf", ThreeGlyphFont());
  // A fresh font, so the three glyphs checked below can't be left over from the read before.
  GlfFont g;
  ReadGlfFile("Fonts\\Sub\\u.glf", g, image);  // backslashes name folders
  EXPECT_EQ(g.Chars.size(), 3u);
}

// Pixel sizes are the glyph's fractions times the texture's sides, 256 and 2; widths add up and
// the greatest height counts. 'C' at 0.5 giving 0 and, further down, 'A' at 1.5 giving 2 together
// pin rounding to even: rounding halves up would give 1 and 2, cutting off the fraction 0 and 1.
TEST(MeasureText, SumsWidthsTakesTheTallestAndRoundsHalvesToEven) {
  const GlfFont f = Read(ThreeGlyphFont());
  const struct {
    const char* text;
    int32_t width, height;
  } cases[] = {
      {"", 0, 0},          {"AB", 29, 2},   // 12.8 + 16 = 28.8
      {"A", 13, 1},                         // 12.8; 2 * 0.5 = 1
      {"C", 3, 0},                          // 2 * 0.25 = 0.5 rounds to 0
      {"CCCCCCCC", 24, 0}, {"xAy", 13, 1},  // outside the range: no room
      {"\x80\xff", 0, 0},
  };
  for (const auto& c : cases) {
    const TTextSize s = MeasureText(f, c.text);
    EXPECT_EQ(s.Width, c.width) << c.text;
    EXPECT_EQ(s.Height, c.height) << c.text;
  }
  GlfFont tall = f;
  // Only the texture height changes; the glyph fractions stay, so every measured height grows by
  // half.
  tall.TexHeight = 3;  // 'C' 0.75 high, 'A' 1.5: both halves
  EXPECT_EQ(MeasureText(tall, "C").Height, 1);
  EXPECT_EQ(MeasureText(tall, "A").Height, 2);
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so the result has
// to be settled before the conversion: NaN counts as 0, and 1e30 * 256 stops at the int32 limit on
// its side.
TEST(MeasureText, NonsenseGlyphSizesStayInRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const GlfFont f =
      Read(Glf(256, 256, 'A', 'C', {{nan, nan, 0, 0, 0, 0}, {1e30f, -1e30f, 0, 0, 0, 0}, {-1e30f, 1, 0, 0, 0, 0}},
               std::string(256 * 256 * 2, '\0')));
  EXPECT_EQ(MeasureText(f, "A").Width, 0);
  EXPECT_EQ(MeasureText(f, "A").Height, 0);
  EXPECT_EQ(MeasureText(f, "B").Width, INT32_MAX);
  EXPECT_EQ(MeasureText(f, "C").Width, INT32_MIN);
}

TEST(FontList, CaseInsensitiveLookUp) {
  // The lists are globals that outlive a test, so this one empties them before it starts and again
  // at its end.
  CreateFontCache();
  FontNames = {"Thorndale16", "Big"};
  // Filled by hand without reading files; the resize keeps one font per name.
  Fonts.resize(2);
  EXPECT_EQ(FindFont("thorndale16"), 0);
  EXPECT_EQ(FindFont("BIG"), 1);
  EXPECT_EQ(FindFont("Thorndale14"), -1);
  CreateFontCache();
  EXPECT_TRUE(FontNames.empty());
  EXPECT_TRUE(Fonts.empty());
}

}  // namespace
