// The TGA writer and the game's textures: decodable by the game's reader,
// a grass atlas without seams, and a cursor sheet whose cells sit where the
// cursor drawing looks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "assets/FTextures.h"
#include "content/Content.h"

namespace {

TTgaImage Decode(const std::string& bytes) {
  TTgaImage image;
  std::string refusal;
  EXPECT_TRUE(DecodeTGA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "x.tga", image, refusal))
      << refusal;
  return image;
}

TEST(TgaWriter, HeaderAndPixelsInFileOrder) {
  tga::Image img(3, 2);
  img.At(0, 0) = {10, 20, 30, 40};
  img.At(2, 1) = {200, 100, 50, 25};
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha);
    std::string bytes = tga::EncodeTga(img, alpha);
    int bpp = alpha ? 4 : 3;
    ASSERT_EQ(bytes.size(), 18u + 6 * bpp);
    EXPECT_EQ(bytes[2], 2);            // uncompressed true colour
    EXPECT_EQ(uint8_t(bytes[12]), 3);  // width, low byte first
    EXPECT_EQ(uint8_t(bytes[14]), 2);  // height
    EXPECT_EQ(uint8_t(bytes[16]), 8 * bpp);
    EXPECT_EQ(uint8_t(bytes[18]), 30);  // blue first in the file
    TTgaImage d = Decode(bytes);
    ASSERT_EQ(d.Width, 3);
    ASSERT_EQ(d.BytesPerPixel, bpp);
    const uint8_t* last = &d.Pixels[size_t(5) * bpp];  // row 1, column 2: rows kept in file order
    EXPECT_EQ(last[0], 200);
    EXPECT_EQ(last[1], 100);
    EXPECT_EQ(last[2], 50);
    if (alpha) {
      EXPECT_EQ(last[3], 25);
    }
  }
  EXPECT_THROW(tga::EncodeTga(tga::Image(0, 4), false), std::invalid_argument);
  EXPECT_THROW(tga::EncodeTga(tga::Image(70000, 1), false), std::invalid_argument);
}

class GameTextures : public ::testing::Test {
 protected:
  static std::map<std::string, content::NamedImage>& All() {
    static std::map<std::string, content::NamedImage> all = [] {
      std::map<std::string, content::NamedImage> m;
      for (content::NamedImage& t : content::BuildTextures()) m[t.file] = std::move(t);
      return m;
    }();
    return all;
  }
  static const tga::Image& Get(const std::string& file) { return All().at(file).image; }
};

TEST_F(GameTextures, TheFilesTheEngineNamesExistAndDecode) {
  for (const char* file :
       {"Textures/Ashen_Grass.tga", "Textures/TeamColor/TeamColor00.tga", "Textures/Blank.tga",
        "Textures/Cursor/HumanCursor.tga", "Textures/Interface/Panel.tga", "Textures/Interface/ChatBox.tga"})
    EXPECT_TRUE(All().count(file)) << file;
  for (const auto& [file, t] : All()) {
    SCOPED_TRACE(file);
    TTgaImage d = Decode(tga::EncodeTga(t.image, t.alpha));
    EXPECT_EQ(d.Width, t.image.width);
    EXPECT_EQ(d.Height, t.image.height);
    // Power-of-two sides: the mipmap builder would otherwise resample them.
    EXPECT_EQ(t.image.width & (t.image.width - 1), 0);
    EXPECT_EQ(t.image.height & (t.image.height - 1), 0);
  }
  const tga::Rgba blank = Get("Textures/Blank.tga").At(3, 3);
  EXPECT_EQ(blank.r + blank.g + blank.b, 3 * 255);
  const tga::Rgba team = Get("Textures/TeamColor/TeamColor00.tga").At(3, 3);
  EXPECT_GT(team.r, 200);
  EXPECT_LT(team.g + team.b, 30);
}

// Mean difference between neighbouring texels across a column pair, over one cell's rows.
double ColumnStep(const tga::Image& img, int xa, int xb, int y0, int rows) {
  double sum = 0;
  for (int y = y0; y < y0 + rows; ++y) {
    const tga::Rgba a = img.At(xa, y), b = img.At(xb, y);
    sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  }
  return sum / rows;
}

TEST_F(GameTextures, GrassCellsTileWithEachOtherWithoutSeams) {
  const tga::Image& g = Get("Textures/Ashen_Grass.tga");
  const int n = g.width / 8;  // cell side
  ASSERT_EQ(g.height, 4 * n);
  ASSERT_GE(n, 32);
  // The border of every cell (the terrain uses columns 4-6) is the same, so
  // any cell may stand beside any other, and linear filtering at a cell's
  // edge mixes in only matching texels.
  for (int cy = 0; cy < 4; ++cy)
    for (int cx = 0; cx < 8; ++cx)
      for (int i = 0; i < n; ++i)
        for (int e : {0, n - 1}) {
          auto same = [&](int x, int y) {
            const tga::Rgba a = g.At(cx * n + x, cy * n + y), b = g.At(4 * n + x, y);
            return a.r == b.r && a.g == b.g && a.b == b.b;
          };
          ASSERT_TRUE(same(e, i) && same(i, e)) << "cell " << cx << "," << cy << " at " << e << "," << i;
        }
  // Across a cell boundary (last column of one cell, first of the next) the
  // grass changes no more than between neighbouring columns inside a cell.
  double inside = 0;
  int samples = 0;
  for (int x = 4; x < n - 5; x += 3, ++samples) inside += ColumnStep(g, 4 * n + x, 4 * n + x + 1, 0, n);
  inside /= samples;
  for (int cy = 0; cy < 4; ++cy)
    for (int cx = 4; cx <= 6; ++cx) EXPECT_LT(ColumnStep(g, cx * n + n - 1, 4 * n, cy * n, n), 1.6 * inside);
  // The variants differ inside.
  EXPECT_GT(ColumnStep(g, 4 * n + n / 2, 5 * n + n / 2, n, n), 2.0);
}

// Texel of cell k at (sx, sy), sy counted from the top of the drawn sprite:
// the cursor quad puts t0 of the cell's rectangle at its top edge.
tga::Rgba CursorTexel(const tga::Image& sheet, int k, int sx, int sy) {
  int r = 4 - k / 8;  // grid row; t from (r - 1) / 4 to r / 4
  return sheet.At((k % 8) * 32 + sx, (r - 1) * 32 + sy);
}

TEST_F(GameTextures, CursorCellsWhereTheDrawingLooks) {
  const tga::Image& s = Get("Textures/Cursor/HumanCursor.tga");
  ASSERT_EQ(s.width, 256);
  ASSERT_EQ(s.height, 128);
  auto opaque = [&](int k, int x, int y) { return CursorTexel(s, k, x, y).a > 128; };
  // Cell 3, the pointer: its tip at the top-left corner, nothing at the far corner.
  EXPECT_TRUE(opaque(3, 1, 1));
  EXPECT_TRUE(opaque(3, 2, 8));
  EXPECT_FALSE(opaque(3, 30, 2));
  EXPECT_FALSE(opaque(3, 30, 30));
  // Cell 1, the target: centred on the middle of the cell.
  int left = 0, right = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (opaque(1, x, y)) (x < 16 ? left : right)++;
  EXPECT_GT(left, 20);
  EXPECT_NEAR(left, right, left / 5 + 2);
  // Cells 8-15: eight different frames of the targeting animation.
  for (int k = 8; k < 16; ++k) {
    int differs = 0, filled = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        filled += opaque(k, x, y);
        differs += opaque(k, x, y) != opaque(k == 15 ? 8 : k + 1, x, y);
      }
    EXPECT_GT(filled, 30) << k;
    EXPECT_GT(differs, 10) << k;
  }
  // Cells 5-7: an arrow to +x whose tip is at (32, 16), the point the
  // drawing rotates about; it is widest behind the tip.
  for (int k = 5; k <= 7; ++k) {
    EXPECT_TRUE(opaque(k, 30, 16)) << k;
    EXPECT_FALSE(opaque(k, 30, 8)) << k;
    EXPECT_FALSE(opaque(k, 30, 24)) << k;
    EXPECT_TRUE(opaque(k, 18, 6)) << k;
    EXPECT_TRUE(opaque(k, 18, 26)) << k;
    EXPECT_TRUE(opaque(k, 5, 16)) << k;
  }
  // Unused cells stay empty.
  for (int k : {0, 2, 4})
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_FALSE(opaque(k, x, y)) << k;
}

}  // namespace
