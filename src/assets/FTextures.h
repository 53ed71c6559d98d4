// Assets layer: textures, models and fonts, read and kept.
// The texture cache and the TGA reader. Decoding is headless (FTextures.cpp);
// creating and binding the OpenGL textures is in FTexturesGL.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded uncompressed TGA: rows in file order (the first row in the file
// is texture row t = 0), pixels red, green, blue (and alpha).
struct TTgaImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BytesPerPixel = 0;    // 3 or 4
  std::vector<uint8_t> Pixels;  // Width * Height * BytesPerPixel bytes
};

// The cache's name list: every name ever requested, as requested, in order of
// first request. Entry i owns the OpenGL texture name i + 1, whether or not
// its file loaded. Lives from CreateTextureCache to program end.
extern std::vector<std::string> TextureNames;

// A texel: red, green, blue, alpha (255 for an RGB image).
using TTexel = std::array<uint8_t, 4>;

// Per entry of the name list, once its file has been read: the image's one
// colour when every texel is the same, else nothing. Sampling such an image
// anywhere, at any level and with any filter, gives that colour, so drawing
// it textured and drawing that colour are the same pixels.
extern std::vector<std::optional<TTexel>> TextureTexels;

// Whether every texel of the image is the same one; sets it.
bool UniformTexel(const TTgaImage& image, TTexel& texel);

// The one colour of a requested name's image; false for an image of more
// colours, a file that did not load and a name not requested yet.
bool OneColourTexture(const std::string& name, TTexel& texel);

// Start-up: an empty name list. Must run before the first UseTexture.
void CreateTextureCache();

// Position of the name in the list, letter case ignored; -1 when absent.
int FindTextureName(const std::string& name);

// The file read for a requested name: its last three characters replaced by
// "tga" ("a.blp" -> "a.tga"; a name shorter than three gives "tga").
std::string TgaFileName(const std::string& name);

// Decodes a whole TGA file held in memory. On refusal returns false and sets
// refusal to the log line naming fileName. Never reads outside the buffer.
bool DecodeTGA(const uint8_t* data, size_t size, const std::string& fileName, TTgaImage& image, std::string& refusal);

// Reads and decodes the file (a data name: backslashes separate folders); a
// missing or refused file is logged at debug level and gives false.
bool ReadTGA(const std::string& fileName, TTgaImage& image);

// ---- OpenGL (FTexturesGL.cpp); the context must be current -----------------

// Binds the texture of the name, loading its TGA file on the first request
// only. An empty name does nothing.
void UseTexture(const std::string& name);

// An entry no file backs, for an image the program makes itself (the text
// cache's atlas): appended on the first request, with its texture name
// generated like any other entry's, and returned (position + 1); later
// requests return the same name. Nothing is bound or loaded.
uint32_t ReserveTexture(const std::string& name);

// Reads the file and, on success, creates and binds an RGB(A) texture from it
// (modulate, linear filters, mipmaps built).
bool LoadTGA(const std::string& fileName);
