// GLF bitmap fonts: the file writer and a maker that renders a TrueType face
// with FreeType.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace glf {

// One character's box: its size as fractions of the texture's sides and the
// texture coordinates of its top-left (tx1, ty1) and bottom-right (tx2, ty2)
// corners. Texture rows are in file order, so ty1 < ty2.
struct Glyph {
  float dx = 0, dy = 0;
  float tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;
};

struct Font {
  int32_t width = 0, height = 0;  // texture size in pixels
  int32_t first = 0, last = -1;   // character codes of the first and last glyph
  std::vector<Glyph> glyphs;      // last - first + 1
  std::vector<uint8_t> image;     // width * height luminance-alpha pairs, row by row
};

// Header (texture name 0, width, height, first, last, an unused slot), the
// glyph table, the image. Throws std::invalid_argument when the sizes disagree.
std::string EncodeGlf(const Font& font);
void WriteGlf(const std::string& path, const Font& font);

// Renders characters first..last of the face at the given pixel size. Every
// glyph box is the character's advance wide and the face's line height tall,
// so a row of boxes drawn edge to edge sets the text on one baseline; boxes
// are two transparent texels apart so linear filtering never picks up a
// neighbour. Characters are Unicode code points, so 160-255 are Latin-1's; a
// code the face lacks gets an empty box of no width. Throws
// std::runtime_error when FreeType cannot load the face.
Font MakeFont(const std::string& fontFile, int pixelSize, int first = 32, int last = 255);

}  // namespace glf
