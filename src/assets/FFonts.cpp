// Assets layer: textures, models and fonts, read and kept.
// GLF fonts: the file reader, measuring and the font list.
//
// File, little-endian:
//   int32 texture name (ignored), width, height, first char, last char, unused
//   GlfChar[last - first + 1]          24 bytes each
//   uint8  image[width * height * 2]   luminance, alpha per pixel, row by row
#include "assets/FFonts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/FUtils.h"

static_assert(std::endian::native == std::endian::little, "glyph table copied as stored (little-endian)");

GlfFont DefaultFont;
std::vector<std::string> FontNames;
std::vector<GlfFont> Fonts;

namespace {

constexpr size_t GlfHeaderSize = 24;

// Nearest integer, halves to even; a glyph table of nonsense values (NaN,
// huge sizes) measures 0 or the nearest representable value.
int32_t RoundToInt32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r <= double(INT32_MIN)) return INT32_MIN;
  if (r >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(r);
}

}  // namespace

const GlfChar* GlyphOf(const GlfFont& font, unsigned char c) {
  const int64_t i = int64_t(c) - font.StartChar;
  if (i < 0 || uint64_t(i) >= font.Chars.size()) return nullptr;
  return &font.Chars[size_t(i)];
}

void ReadGlf(const uint8_t* data, size_t size, const std::string& path, GlfFont& font, std::vector<uint8_t>& image) {
  const std::string shortFile = "Unexpected end of file : " + path;
  if (size < GlfHeaderSize) throw TFontError(shortFile);
  const std::span<const uint8_t> header(data, GlfHeaderSize);
  const int32_t width = ReadI32LE(header, 4), height = ReadI32LE(header, 8), first = ReadI32LE(header, 12),
                last = ReadI32LE(header, 16);
  const int64_t glyphs = int64_t(last) - first + 1;
  if (width < 0 || height < 0 || glyphs < 0) throw TFontError("Invalid font file : " + path);
  const uint64_t tableBytes = uint64_t(glyphs) * sizeof(GlfChar);
  const uint64_t imageBytes = uint64_t(width) * uint64_t(height) * 2;
  size_t left = size - GlfHeaderSize;
  if (tableBytes > left || imageBytes > left - tableBytes) throw TFontError(shortFile);

  GlfFont f;
  f.Tex = 0;
  f.TexWidth = width;
  f.TexHeight = height;
  f.StartChar = first;
  f.EndChar = last;
  f.Chars.resize(size_t(glyphs));
  if (tableBytes) std::memcpy(f.Chars.data(), data + GlfHeaderSize, size_t(tableBytes));
  const uint8_t* pixels = data + GlfHeaderSize + tableBytes;
  image.assign(pixels, pixels + imageBytes);
  font = std::move(f);
}

void ReadGlfFile(const std::string& path, GlfFont& font, std::vector<uint8_t>& image) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) throw TFontError("File does not exist : " + path);
  ReadGlf(bytes->data(), bytes->size(), path, font, image);
}

TTextSize MeasureText(const GlfFont& font, const std::string& text) {
  double width = 0, height = 0;
  for (char c : text) {
    const GlfChar* g = GlyphOf(font, static_cast<unsigned char>(c));
    if (!g) continue;
    width += double(font.TexWidth) * double(g->dx);
    height = std::max(height, double(font.TexHeight) * double(g->dy));
  }
  return {RoundToInt32(width), RoundToInt32(height)};
}

void CreateFontCache() {
  FontNames.clear();
  Fonts.clear();
}

int FindFont(const std::string& name) {
  for (size_t i = 0; i < FontNames.size(); ++i)
    if (SameText(FontNames[i], name)) return int(i);
  return -1;
}
