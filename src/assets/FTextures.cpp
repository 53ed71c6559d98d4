// Assets layer: textures, models and fonts, read and kept.
// Texture cache name list and the TGA decoder.
#include "assets/FTextures.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/FLogs.h"
#include "base/FUtils.h"

// Turns uncompressed TGA files into RGB or RGBA pixels and keeps two lists that run in parallel by
// position: requested names and, where known, the single colour of each image. A texture request
// looks its name up here first; on a miss the file name is derived, the file read and decoded, and
// the pixels tested for one colour before the new entry is appended to both lists. No OpenGL call
// is made here.
std::vector<std::string> TextureNames;
std::vector<std::optional<TTexel>> TextureTexels;

namespace {

constexpr size_t TgaHeaderSize = 18;

}  // namespace

// Empties both lists together so positions stay paired; textures already generated are not
// deleted, so a later call would break the rule that entry i owns texture i + 1.
void CreateTextureCache() {
  TextureNames.clear();
  TextureTexels.clear();
}

// texel is already written when a later pixel differs, so callers may use it only after true. An
// image without pixels gives false.
bool UniformTexel(const TTgaImage& image, TTexel& texel) {
  const size_t bytes = static_cast<size_t>(image.BytesPerPixel);
  if ((bytes != 3 && bytes != 4) || image.Pixels.size() < bytes) return false;
  texel = {image.Pixels[0], image.Pixels[1], image.Pixels[2], bytes == 4 ? image.Pixels[3] : uint8_t(255)};
  for (size_t i = bytes; i + bytes <= image.Pixels.size(); i += bytes)
    if (!std::equal(image.Pixels.begin() + static_cast<ptrdiff_t>(i),
                    image.Pixels.begin() + static_cast<ptrdiff_t>(i + bytes), image.Pixels.begin()))
      return false;
  return true;
}

bool OneColourTexture(const std::string& name, TTexel& texel) {
  const int i = FindTextureName(name);
  if (i < 0 || static_cast<size_t>(i) >= TextureTexels.size() || !TextureTexels[static_cast<size_t>(i)]) return false;
  texel = *TextureTexels[static_cast<size_t>(i)];
  return true;
}

// Linear scan, so names differing only in letter case share one entry.
int FindTextureName(const std::string& name) {
  for (size_t i = 0; i < TextureNames.size(); ++i)
    if (SameText(TextureNames[i], name)) return int(i);
  return -1;
}

std::string TgaFileName(const std::string& name) {
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + "tga";
}

// image is filled only after all checks pass; a refusal leaves it untouched.
bool DecodeTGA(const uint8_t* data, size_t size, const std::string& fileName, TTgaImage& image, std::string& refusal) {
  const std::string shortFile = "Couldn't read file \"" + fileName + "\".";
  if (size < TgaHeaderSize) {
    refusal = shortFile;
    return false;
  }
  const uint8_t idLength = data[0], colorMapType = data[1], imageType = data[2], bits = data[16];
  if (imageType != 2) {
    refusal = "Couldn't load \"" + fileName + "\". Compressed TGA files not supported.";
    return false;
  }
  if (colorMapType != 0) {
    refusal = "Couldn't load \"" + fileName + "\". Colormapped TGA files not supported.";
    return false;
  }
  // Only 24 and 32 bits have a texture format (RGB, RGBA).
  if (bits != 24 && bits != 32) {
    refusal = "Couldn't load \"" + fileName + "\". Only 24 bit TGA files supported.";
    return false;
  }
  const std::span<const uint8_t> header(data, TgaHeaderSize);
  const uint32_t width = ReadU16LE(header, 12), height = ReadU16LE(header, 14), bpp = bits / 8u;
  const uint64_t bytes = uint64_t(width) * height * bpp;  // at most 65535^2 * 4: no overflow
  const size_t pixelStart = TgaHeaderSize + idLength;
  // The first test keeps the unsigned subtraction from wrapping. A 2 x 2 image at 24 bits needs 12
  // bytes, so with no ID field 30 bytes pass and 29 are refused; extra trailing bytes are ignored.
  if (size < pixelStart || size - pixelStart < bytes) {
    refusal = shortFile;
    return false;
  }
  image.Width = int32_t(width);
  image.Height = int32_t(height);
  image.BytesPerPixel = int32_t(bpp);
  image.Pixels.assign(data + pixelStart, data + pixelStart + bytes);
  // Alpha, at i + 3, stays in place.
  for (size_t i = 0; i < bytes; i += bpp) std::swap(image.Pixels[i], image.Pixels[i + 2]);  // BGR -> RGB
  return true;
}

bool ReadTGA(const std::string& fileName, TTgaImage& image) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(fileName);
  if (!bytes) {
    ReportError("File not found  - " + fileName);
    return false;
  }
  std::string refusal;
  if (!DecodeTGA(bytes->data(), bytes->size(), fileName, image, refusal)) {
    ReportError(refusal);
    return false;
  }
  return true;
}
