// The texture cache on a real OpenGL context.
#include <filesystem>

#include "AssetFixture.h"
#include "GlContext.h"
#include "assets/FTextures.h"

using namespace fixture;

namespace {

// TGA files are written to disk, requested through UseTexture, and then checked by asking OpenGL
// what is bound and what image it holds. The tests also read TextureNames and the log, which show
// what the cache remembers and how often it reports a failure. These four pixels have twelve
// different bytes, so a swapped channel or a shifted row shows up.
const std::string Pixels24 = std::string(
    "\x01\x02\x03"
    "\x04\x05\x06"
    "\x07\x08\x09"
    "\x0a\x0b\x0c",
    12);

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

struct TextureCacheTest : GlAssetTest {
  void SetUp() override {
    // The override replaces the base set-up, so it has to call it, and does so before the cache is
    // created.
    GlAssetTest::SetUp();
    CreateTextureCache();
  }
};

TEST_F(TextureCacheTest, FirstRequestLoadsAndBindsNameOneLaterRequestsOnlyBind) {
  WriteFileBytes("Textures/Ashen_Grass.tga", Tga(2, 2, 24, Pixels24));
  UseTexture("Textures/Ashen_Grass.blp");
  EXPECT_EQ(Bound(), 1);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_WIDTH), 2);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_HEIGHT), 2);
  GLint env = 0, mag = 0, min = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(env, GL_MODULATE);
  EXPECT_EQ(mag, GL_LINEAR);
  EXPECT_EQ(min, GL_LINEAR);
  // 6-byte rows: read back right only when uploaded tightly packed.
  uint8_t rgb[12] = {};
  // With the default alignment of 4 each 6-byte row would be padded to 8, and the read would write
  // 14 bytes into an array of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // The file stores blue first, so the pixel 1, 2, 3 comes back as red 3, green 2, blue 1.
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 12), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
  GLint levels = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels);
  EXPECT_EQ(levels, 1);  // mipmaps built

  std::filesystem::remove("Textures/Ashen_Grass.tga");  // read once: not needed again
  // Unbinding first makes the next check prove that the request bound the texture again.
  glBindTexture(GL_TEXTURE_2D, 0);
  UseTexture("Textures/Ashen_Grass.blp");
  EXPECT_EQ(Bound(), 1);
  UseTexture("TEXTURES/ashen_grass.BLP");
  EXPECT_EQ(Bound(), 1);
  EXPECT_EQ(TextureNames, std::vector<std::string>{"Textures/Ashen_Grass.blp"});
  EXPECT_EQ(Count(ReadFileBytes(LogFileName), "File not found"), 0u);
}

TEST_F(TextureCacheTest, AFailedLoadKeepsItsNameAndIsReportedOnce) {
  WriteFileBytes("Textures/One.tga", Tga(2, 2, 24, Pixels24));
  WriteFileBytes("Textures/Three.tga", Tga(2, 2, 24, Pixels24));
  UseTexture("Textures/One.blp");
  UseTexture("Textures/Missing.blp");
  EXPECT_EQ(Bound(), 1);  // a failed first request leaves the binding alone
  UseTexture("Textures/Three.blp");
  // The missing texture used up name 2, so this one gets 3.
  EXPECT_EQ(Bound(), 3);
  UseTexture("Textures/Missing.blp");
  EXPECT_EQ(Bound(), 2);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_WIDTH), 0);  // no image
  UseTexture("textures/missing.BLP");
  EXPECT_EQ(TextureNames.size(), 3u);
  // Three requests for the missing file leave one line, which names the .tga that was looked for.
  EXPECT_EQ(Count(ReadFileBytes(LogFileName), "Debug: File not found  - Textures/Missing.tga\r\n"), 1u);
}

TEST_F(TextureCacheTest, ThirtyTwoBitsGiveAnRGBATextureWithTheFileAlpha) {
  WriteFileBytes("Textures/Alpha.tga", Tga(1, 1, 32, std::string("\x10\x20\x30\x40", 4)));
  UseTexture("Textures/Alpha.tga");
  EXPECT_EQ(LevelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  uint8_t rgba[4] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));
}

TEST_F(TextureCacheTest, AnEmptyNameDoesNothing) {
  // Starts from no binding, so any bind would be seen.
  glBindTexture(GL_TEXTURE_2D, 0);
  UseTexture("");
  EXPECT_EQ(Bound(), 0);
  EXPECT_TRUE(TextureNames.empty());
}

}  // namespace
