// Texture cache name list and the TGA decoder.
#include "assets/FTextures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/FLogs.h"

std::vector<std::string> TextureNames;

namespace {

constexpr size_t TgaHeaderSize = 18;

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void CreateTextureCache() { TextureNames.clear(); }

int FindTextureName(const std::string& name) {
  for (size_t i = 0; i < TextureNames.size(); ++i)
    if (SameText(TextureNames[i], name)) return int(i);
  return -1;
}

std::string TgaFileName(const std::string& name) {
  return name.substr(0, name.size() >= 3 ? name.size() - 3 : 0) + "tga";
}

bool DecodeTGA(const uint8_t* data, size_t size, const std::string& fileName, TTgaImage& image,
               std::string& refusal) {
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
  const uint32_t width = U16(data + 12), height = U16(data + 14), bpp = bits / 8u;
  const uint64_t bytes = uint64_t(width) * height * bpp;  // at most 65535^2 * 4: no overflow
  const size_t pixelStart = TgaHeaderSize + idLength;
  if (size < pixelStart || size - pixelStart < bytes) {
    refusal = shortFile;
    return false;
  }
  image.Width = int32_t(width);
  image.Height = int32_t(height);
  image.BytesPerPixel = int32_t(bpp);
  image.Pixels.assign(data + pixelStart, data + pixelStart + bytes);
  for (size_t i = 0; i < bytes; i += bpp) std::swap(image.Pixels[i], image.Pixels[i + 2]);  // BGR -> RGB
  return true;
}

bool ReadTGA(const std::string& fileName, TTgaImage& image) {
  std::string path = fileName;
  std::replace(path.begin(), path.end(), '\\', '/');  // data may name files with backslashes
  std::error_code ec;
  std::ifstream f;
  if (std::filesystem::is_regular_file(path, ec)) f.open(path, std::ios::binary);
  if (!f.is_open()) {
    WriteLog("File not found  - " + fileName, 0);
    return false;
  }
  f.seekg(0, std::ios::end);
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(f.tellg(), 0)));
  f.seekg(0, std::ios::beg);
  f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(f.gcount()));
  std::string refusal;
  if (!DecodeTGA(bytes.data(), bytes.size(), fileName, image, refusal)) {
    WriteLog(refusal, 0);
    return false;
  }
  return true;
}
