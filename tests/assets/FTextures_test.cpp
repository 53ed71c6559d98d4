// TGA decoding and the cache's name rules, without a display.
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "assets/FTextures.h"
#include "base/FLogs.h"
#include "support/TempDir.h"

using namespace fixture;

namespace {

// Checks TGA decoding on bytes in memory, then reading from disk with its log lines, then the
// texture cache's names. The decoding tests build a file with Tga, pass it through Decode and
// compare the pixels or the refusal text. The later tests work on shared state instead: a
// temporary working directory with an open log, and the global TextureNames.
struct Decoded {
  bool ok;
  std::string refusal;
  TTgaImage image;
};

// The file name is fixed because the refusal text quotes it, and the tests compare that text
// whole.
Decoded Decode(const std::string& bytes) {
  Decoded d;
  d.ok = DecodeTGA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "Textures/a.tga", d.image, d.refusal);
  return d;
}

// 2 x 2, bottom row first as stored: blue, green, red (alpha).
const std::string Pixels24 = std::string(
    "\x01\x02\x03"
    "\x04\x05\x06"
    "\x07\x08\x09"
    "\x0a\x0b\x0c",
    12);
// The same colour bytes as Pixels24 with a different fourth byte in each pixel, so an alpha byte
// dropped, moved or taken from a neighbour shows up.
const std::string Pixels32 = std::string(
    "\x01\x02\x03\xf0"
    "\x04\x05\x06\xf1"
    "\x07\x08\x09\xf2"
    "\x0a\x0b\x0c\xf3",
    16);

TEST(DecodeTGA, SwapsBlueAndRedAndKeepsRowsInFileOrder) {
  const Decoded d = Decode(Tga(2, 2, 24, Pixels24));
  ASSERT_TRUE(d.ok) << d.refusal;
  EXPECT_EQ(d.image.Width, 2);
  EXPECT_EQ(d.image.Height, 2);
  EXPECT_EQ(d.image.BytesPerPixel, 3);
  // The first stored pixel 1, 2, 3 comes out as 3, 2, 1, and it stays first because rows are not
  // flipped.
  EXPECT_EQ(d.image.Pixels, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(DecodeTGA, ThirtyTwoBitsKeepTheAlphaByte) {
  const Decoded d = Decode(Tga(2, 2, 32, Pixels32));
  ASSERT_TRUE(d.ok) << d.refusal;
  EXPECT_EQ(d.image.BytesPerPixel, 4);
  EXPECT_EQ(d.image.Pixels, (std::vector<uint8_t>{3, 2, 1, 0xf0, 6, 5, 4, 0xf1, 9, 8, 7, 0xf2, 12, 11, 10, 0xf3}));
}

TEST(DecodeTGA, TheImageIdFieldIsSkippedAndTrailingBytesIgnored) {
  // The five ID bytes lie between header and pixels; read as pixels, they would change the first
  // value. The 12 bytes expected are 2 * 2 * 3.
  const Decoded d = Decode(Tga(2, 2, 24, Pixels24 + "TRUEVISION-XFILE", 2, 0, "hello"));
  ASSERT_TRUE(d.ok) << d.refusal;
  EXPECT_EQ(d.image.Pixels.front(), 3);
  EXPECT_EQ(d.image.Pixels.back(), 10);
  EXPECT_EQ(d.image.Pixels.size(), 12u);
}

TEST(DecodeTGA, RefusalsInTheirOrderWithTheirLines) {
  const std::string compressed = "Couldn't load \"Textures/a.tga\". Compressed TGA files not supported.";
  const std::string colormapped = "Couldn't load \"Textures/a.tga\". Colormapped TGA files not supported.";
  const std::string depth = "Couldn't load \"Textures/a.tga\". Only 24 bit TGA files supported.";
  const std::string shortFile = "Couldn't read file \"Textures/a.tga\".";
  // Files with two grounds for refusal fix the order: image type, then colour map, then depth. The
  // 40 bit file holds all its 5 pixel bytes, so only its depth can refuse it. The size cases fall
  // just short: 11 bytes of 12, 12 of 16, 1 ID byte of 3 after the 18 byte header. The largest
  // sides need 65535 * 65535 * 4 bytes, which in a signed 32-bit size would wrap to -524284 and
  // make 4 bytes look enough.
  const struct {
    const char* what;
    std::string file;
    std::string line;
  } cases[] = {
      {"run-length 24 bit", Tga(2, 2, 24, Pixels24, 10), compressed},
      {"colour-mapped image type", Tga(2, 2, 24, Pixels24, 1, 1), compressed},
      {"colour map on true colour", Tga(2, 2, 24, Pixels24, 2, 1), colormapped},
      {"16 bit", Tga(2, 2, 16, Pixels24), depth},
      {"8 bit with a colour map", Tga(2, 2, 8, Pixels24, 2, 1), colormapped},
      {"40 bit", Tga(1, 1, 40, "12345"), depth},
      {"one pixel byte short", Tga(2, 2, 24, Pixels24.substr(0, 11)), shortFile},
      {"32 bit data of a 24 bit size", Tga(2, 2, 32, Pixels24), shortFile},
      {"image-ID field past the end", Tga(0, 0, 24, "", 2, 0, "abc").substr(0, 19), shortFile},
      {"header cut", Tga(2, 2, 24, Pixels24).substr(0, 17), shortFile},
      {"largest sides, no pixels", Tga(65535, 65535, 32, "abcd"), shortFile},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_EQ(d.refusal, c.line) << c.what;
  }
}

TEST(DecodeTGA, ZeroSidesGiveAnEmptyImage) {
  const Decoded d = Decode(Tga(0, 5, 24, ""));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.image.Pixels.empty());
}

TEST(ReadTGA, LogsMissingAndRefusedFilesAtDebugLevel) {
  TempWorkDir dir;
  // Must follow the TempWorkDir, since the log's path is relative, and precede ReadTGA, since
  // writing to an unopened log throws.
  OpenLog();
  WriteFileBytes("Textures/rle.tga", Tga(2, 2, 24, Pixels24, 10));
  WriteFileBytes("Textures/Cursor/ok.tga", Tga(2, 2, 24, Pixels24));
  TTgaImage image;
  EXPECT_FALSE(ReadTGA("Textures/none.tga", image));
  EXPECT_FALSE(ReadTGA("Textures/rle.tga", image));
  EXPECT_TRUE(ReadTGA("Textures\\Cursor\\ok.tga", image));  // backslashes name folders
  EXPECT_EQ(image.Width, 2);
  const std::string log = ReadFileBytes(LogFileName);
  // The search starts after the time stamp, which differs from run to run.
  EXPECT_NE(log.find(" Debug: File not found  - Textures/none.tga\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Debug: Couldn't load \"Textures/rle.tga\". Compressed TGA files not supported.\r\n"),
            std::string::npos)
      << log;
}

TEST(TextureCache, FileNamesAndCaseInsensitiveLookUp) {
  // A name shorter than three characters is replaced whole: "ab" gives "tga", with no dot added.
  const std::pair<std::string, std::string> names[] = {
      {"Textures/Ashen_Grass.blp", "Textures/Ashen_Grass.tga"},
      {"Textures/Blank.tga", "Textures/Blank.tga"},
      {"ab", "tga"},
      {"", "tga"},
      {"x.BLP", "x.tga"},
  };
  for (const auto& [name, file] : names) EXPECT_EQ(TgaFileName(name), file) << name;

  CreateTextureCache();
  // Entries 1 and 2 differ only in letter case, so the look-up below shows which index wins.
  TextureNames = {"Textures/Ashen_Grass.blp", "Textures/Blank.tga", "textures/blank.TGA"};
  EXPECT_EQ(FindTextureName("TEXTURES/ASHEN_GRASS.BLP"), 0);
  EXPECT_EQ(FindTextureName("textures/blank.tga"), 1);  // the first match
  EXPECT_EQ(FindTextureName("Textures/Blank"), -1);
  CreateTextureCache();
  EXPECT_TRUE(TextureNames.empty());
}

}  // namespace
