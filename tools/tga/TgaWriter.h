// Uncompressed true-colour TGA writer and the RGBA image it writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tga {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Rows are kept in file order: row 0 is the first row written, which the
// game's texture loader puts at texture coordinate t = 0.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // width * height, row by row

  Image() = default;
  Image(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgba& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Image type 2, 24 bits (alpha dropped) or 32 bits with 8 alpha bits; the
// header claims a bottom-left origin, so row 0 is the bottom row for viewers.
// Throws std::invalid_argument for sides outside 1..65535.
std::string EncodeTga(const Image& image, bool withAlpha);

// EncodeTga and write the bytes to path (parent folders are created).
void WriteTga(const std::string& path, const Image& image, bool withAlpha);

}  // namespace tga
