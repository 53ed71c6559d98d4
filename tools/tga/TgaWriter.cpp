/*
 * Encodes an image to TGA bytes in memory and can then put them on disk; encoding runs first, so a
 * rejected image throws before any folder or file is touched.
 */
#include "tga/TgaWriter.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tga {

std::string EncodeTga(const Image& image, bool withAlpha) {
  if (image.width < 1 || image.width > 65535 || image.height < 1 || image.height > 65535)
    throw std::invalid_argument("TGA sides must be 1..65535");
  // Widening before the multiply matters: 65535 * 65535 would overflow a 32-bit int.
  if (image.pixels.size() != size_t(image.width) * image.height)
    throw std::invalid_argument("TGA pixel count differs from width * height");
  const int bpp = withAlpha ? 4 : 3;
  std::string out;
  out.reserve(18 + image.pixels.size() * bpp);
  unsigned char header[18] = {};
  header[2] = 2;  // uncompressed true colour
  // Sides are stored low byte first: a width of 300 gives 44 here and 1 in the next byte.
  header[12] = static_cast<unsigned char>(image.width & 0xFF);
  header[13] = static_cast<unsigned char>(image.width >> 8);
  header[14] = static_cast<unsigned char>(image.height & 0xFF);
  header[15] = static_cast<unsigned char>(image.height >> 8);
  header[16] = static_cast<unsigned char>(bpp * 8);
  header[17] = withAlpha ? 8 : 0;  // alpha bits; origin bottom-left
  out.append(reinterpret_cast<const char*>(header), 18);
  for (const Rgba& p : image.pixels) {
    // TGA keeps colour as blue, green, red, unlike the member order of Rgba.
    out.push_back(static_cast<char>(p.b));
    out.push_back(static_cast<char>(p.g));
    out.push_back(static_cast<char>(p.r));
    if (withAlpha) out.push_back(static_cast<char>(p.a));
  }
  return out;
}

void WriteTga(const std::string& path, const Image& image, bool withAlpha) {
  std::string bytes = EncodeTga(image, withAlpha);
  std::filesystem::path p(path);
  // A bare file name has no parent, so there is no folder to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here, since the stream stays failed through the write.
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace tga
