// The GLF writer and the font maker: files the game's reader accepts, text
// measured sensibly, glyph boxes that never pick up a neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "assets/FFonts.h"
#include "glf/GlfWriter.h"

namespace {

struct Made {
  GlfFont font;
  std::vector<uint8_t> image;
};

Made Read(const glf::Font& f) {
  std::string bytes = glf::EncodeGlf(f);
  Made m;
  ReadGlf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "font.glf", m.font, m.image);
  return m;
}

const glf::Font& MadeFont(int size) {
  static std::map<int, glf::Font> fonts;
  if (!fonts.count(size)) fonts[size] = glf::MakeFont(ZABU_CONTENT_FONT, size);
  return fonts[size];
}

TEST(GlfWriter, SmallFontRoundTrip) {
  glf::Font f;
  f.width = 4;
  f.height = 2;
  f.first = 65;
  f.last = 66;
  f.glyphs = {{0.5f, 1, 0, 0, 0.5f, 1}, {0.25f, 0.5f, 0.5f, 0, 0.75f, 0.5f}};
  f.image.assign(4 * 2 * 2, 0);
  f.image[2 * (4 + 3) + 1] = 99;  // alpha of the last texel
  Made m = Read(f);
  EXPECT_EQ(m.font.TexWidth, 4);
  EXPECT_EQ(m.font.StartChar, 65);
  EXPECT_EQ(m.font.EndChar, 66);
  ASSERT_EQ(m.font.Chars.size(), 2u);
  EXPECT_FLOAT_EQ(m.font.Chars[1].tx2, 0.75f);
  ASSERT_EQ(m.image.size(), 16u);
  EXPECT_EQ(m.image[15], 99);
  EXPECT_EQ(MeasureText(m.font, "AB").Width, 3);  // 4 * 0.5 + 4 * 0.25

  glf::Font bad = f;
  bad.glyphs.pop_back();
  EXPECT_THROW(glf::EncodeGlf(bad), std::invalid_argument);
  bad = f;
  bad.image.pop_back();
  EXPECT_THROW(glf::EncodeGlf(bad), std::invalid_argument);
}

TEST(FontMaker, BothGameFontsLoadAndMeasureSensibly) {
  for (int size : {14, 16}) {
    SCOPED_TRACE(size);
    Made m = Read(MadeFont(size));
    EXPECT_LE(m.font.StartChar, 32);
    EXPECT_GE(m.font.EndChar, 126);
    TTextSize hello = MeasureText(m.font, "Hello");
    EXPECT_GT(hello.Width, 2 * size);
    EXPECT_LT(hello.Width, 4 * size);
    EXPECT_GE(hello.Height, size);
    EXPECT_LE(hello.Height, size * 3 / 2);
    // Same line height for every character, so a text sits on one baseline.
    EXPECT_EQ(MeasureText(m.font, "g").Height, MeasureText(m.font, "T").Height);
    EXPECT_GT(MeasureText(m.font, "W").Width, MeasureText(m.font, "i").Width);
  }
  EXPECT_GT(MeasureText(Read(MadeFont(16)).font, "Hello").Width, MeasureText(Read(MadeFont(14)).font, "Hello").Width);
}

TEST(FontMaker, GlyphBoxesAreApartAndHoldTheirInk) {
  const glf::Font& f = MadeFont(16);
  auto alpha = [&](int x, int y) { return f.image[(size_t(y) * f.width + x) * 2 + 1]; };
  for (int c = f.first; c <= f.last; ++c) {
    const glf::Glyph& g = f.glyphs[size_t(c - f.first)];
    int x0 = int(std::lround(g.tx1 * f.width)), x1 = int(std::lround(g.tx2 * f.width));
    int y0 = int(std::lround(g.ty1 * f.height)), y1 = int(std::lround(g.ty2 * f.height));
    ASSERT_TRUE(x0 >= 1 && y0 >= 1 && x1 < f.width && y1 < f.height) << char(c);
    EXPECT_FLOAT_EQ(g.dx * f.width, float(x1 - x0));
    EXPECT_FLOAT_EQ(g.dy * f.height, float(y1 - y0));
    // Linear filtering at the box's edge reads one texel outside: it must be clear.
    for (int x = x0 - 1; x <= x1; ++x) {
      EXPECT_EQ(alpha(x, y0 - 1), 0) << char(c);
      EXPECT_EQ(alpha(x, y1), 0) << char(c);
    }
    for (int y = y0 - 1; y <= y1; ++y) {
      EXPECT_EQ(alpha(x0 - 1, y), 0) << char(c);
      EXPECT_EQ(alpha(x1, y), 0) << char(c);
    }
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ink += alpha(x, y) > 0;
    if (c == ' ') {
      EXPECT_EQ(ink, 0);
    } else if (c >= 127 && c < 160) {  // no character there: no room, no ink
      EXPECT_EQ(x1 - x0, 0) << c;
    } else if (c != 0xA0 && c != 0xAD) {  // the no-break space and the soft hyphen may be blank
      EXPECT_GT(ink, 0) << c;
    }
  }
}

// Latin-1 is there: an accented letter takes the room of its base letter, and
// looks different from it.
TEST(FontMaker, LatinOneLettersAreDrawnAndMeasured) {
  for (int size : {14, 16}) {
    SCOPED_TRACE(size);
    const glf::Font& f = MadeFont(size);
    Made m = Read(f);
    EXPECT_EQ(m.font.StartChar, 32);
    EXPECT_EQ(m.font.EndChar, 255);
    for (const auto& [accented, plain] : {std::pair{"\xe9", "e"}, {"\xfc", "u"}, {"\xf1", "n"}, {"\xc0", "A"}}) {
      EXPECT_EQ(MeasureText(m.font, accented).Width, MeasureText(m.font, plain).Width) << plain;
      const glf::Glyph& a = f.glyphs[static_cast<unsigned char>(accented[0]) - f.first];
      const glf::Glyph& p = f.glyphs[static_cast<unsigned char>(plain[0]) - f.first];
      int differ = 0;
      const int w = int(std::lround((a.tx2 - a.tx1) * f.width)), h = int(std::lround((a.ty2 - a.ty1) * f.height));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          auto at = [&](const glf::Glyph& g) {
            const int gx = int(std::lround(g.tx1 * f.width)) + x, gy = int(std::lround(g.ty1 * f.height)) + y;
            return f.image[(size_t(gy) * f.width + gx) * 2 + 1];
          };
          differ += at(a) - at(p);
        }
      // The accent adds ink: more than one fully covered texel's worth.
      EXPECT_GT(differ, 255) << "the accent of " << plain << " is not drawn";
    }
  }
}

TEST(FontMaker, MissingFaceIsAnError) { EXPECT_THROW(glf::MakeFont("/nonexistent/face.ttf", 16), std::runtime_error); }

}  // namespace
