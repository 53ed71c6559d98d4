/*
 * Turns a font face into a GLF bitmap font and writes it out. MakeFont has FreeType render each
 * character into its own coverage bitmap, finds a texture size with a dry run of the layout, then
 * lays the boxes out again, copying coverage into the alpha bytes and recording a Glyph for each
 * box. EncodeGlf checks that the sizes agree and builds the file's bytes, which WriteGlf puts on
 * disk. Both layout passes must wrap rows by the same rule, or boxes could run past the chosen
 * height.
 */
#include "glf/GlfWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace glf {
namespace {

// Least significant byte first whatever the host's byte order: 256 becomes 0, 1, 0, 0.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

// Frees FreeType's objects on every way out of MakeFont, exceptions included. The face goes first
// because it belongs to the library.
struct FtLibrary {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~FtLibrary() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// Rounds FreeType's 1/64-pixel units up to whole pixels: 64 gives 1, 65 gives 2.
int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

std::string EncodeGlf(const Font& f) {
  if (f.width <= 0 || f.height <= 0) throw std::invalid_argument("GLF texture sides must be positive");
  if (f.last < f.first || f.glyphs.size() != size_t(f.last - f.first + 1))
    throw std::invalid_argument("GLF glyph count differs from the character range");
  if (f.image.size() != size_t(f.width) * f.height * 2)
    throw std::invalid_argument("GLF image size differs from width * height * 2");
  std::string out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(f.width));
  PutU32(out, static_cast<uint32_t>(f.height));
  PutU32(out, static_cast<uint32_t>(f.first));
  PutU32(out, static_cast<uint32_t>(f.last));
  PutU32(out, 0);
  for (const Glyph& g : f.glyphs) {
    PutF32(out, g.dx);
    PutF32(out, g.dy);
    PutF32(out, g.tx1);
    PutF32(out, g.ty1);
    PutF32(out, g.tx2);
    PutF32(out, g.ty2);
  }
  out.append(reinterpret_cast<const char*>(f.image.data()), f.image.size());
  return out;
}

void WriteGlf(const std::string& path, const Font& font) {
  // Encoding comes before the file is opened, so a font that fails the checks does not truncate an
  // existing file.
  std::string bytes = EncodeGlf(font);
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Font MakeFont(const std::string& fontFile, int pixelSize, int first, int last) {
  if (pixelSize <= 0 || last < first) throw std::invalid_argument("bad font size or character range");
  FtLibrary ft;
  if (FT_Init_FreeType(&ft.lib)) throw std::runtime_error("FreeType did not start");
  if (FT_New_Face(ft.lib, fontFile.c_str(), 0, &ft.face)) throw std::runtime_error("cannot load font " + fontFile);
  if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize)))
    throw std::runtime_error("cannot size font " + fontFile);

  const int ascender = Ceil26(ft.face->size->metrics.ascender);
  // FreeType gives the descender as a negative number below the baseline, hence the sign change
  // before rounding up.
  const int descender = Ceil26(-ft.face->size->metrics.descender);
  const int lineHeight = ascender + descender;
  const int pad = 2;

  struct Rendered {
    int advance = 0, left = 0, top = 0, w = 0, h = 0;
    std::vector<uint8_t> coverage;
  };
  std::vector<Rendered> chars;
  for (int c = first; c <= last; ++c) {
    // Stays all zero when the character is absent or fails to load, which yields an empty box and
    // keeps one glyph per code.
    Rendered r;
    // A code the face has no character for (the controls 127-159) takes no
    // room, rather than showing the face's missing-glyph box.
    const bool inFace = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(c)) != 0;
    if (inFace && FT_Load_Char(ft.face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
      FT_GlyphSlot s = ft.face->glyph;
      r.advance = static_cast<int>((s->advance.x + 32) >> 6);
      r.left = s->bitmap_left;
      r.top = s->bitmap_top;
      r.w = static_cast<int>(s->bitmap.width);
      r.h = static_cast<int>(s->bitmap.rows);
      r.coverage.resize(size_t(r.w) * r.h);
      // Rows are copied one by one because pitch can exceed the width, and copied at all because
      // the next FT_Load_Char reuses the slot.
      for (int y = 0; y < r.h; ++y)
        std::memcpy(&r.coverage[size_t(y) * r.w], s->bitmap.buffer + y * s->bitmap.pitch, size_t(r.w));
    }
    chars.push_back(std::move(r));
  }

  // Shelf packing into a power-of-two texture.
  Font font;
  font.first = first;
  font.last = last;
  font.width = 256;
  // Dry run: the width doubles until the widest box fits and the height is no more than the width.
  while (true) {
    int x = pad, rows = 1;
    bool fits = true;
    for (const Rendered& r : chars) {
      if (r.advance + pad > font.width) {
        fits = false;
        break;
      }
      if (x + r.advance + pad > font.width) {
        x = pad;
        ++rows;
      }
      x += r.advance + pad;
    }
    if (fits) {
      // With a line height of 16 and 5 rows this is 2 + 5 * 18 = 92, so the height becomes 128.
      int needed = pad + rows * (lineHeight + pad);
      font.height = 1;
      while (font.height < needed) font.height *= 2;
      if (font.height <= font.width) break;
    }
    font.width *= 2;
  }
  font.image.assign(size_t(font.width) * font.height * 2, 0);
  for (size_t i = 0; i < font.image.size(); i += 2) font.image[i] = 255;  // white, shaped by alpha

  int x = pad, y = pad;
  for (const Rendered& r : chars) {
    if (x + r.advance + pad > font.width) {
      x = pad;
      y += lineHeight + pad;
    }
    // Copy the bitmap into the box at its bearing, clipped to the box.
    for (int by = 0; by < r.h; ++by) {
      // The bearing puts all glyphs on one baseline: with an ascender of 13 and a top of 10, the
      // bitmap starts 3 rows down.
      int ty = y + ascender - r.top + by;
      if (ty < y || ty >= y + lineHeight) continue;
      for (int bx = 0; bx < r.w; ++bx) {
        int tx = x + r.left + bx;
        if (tx < x || tx >= x + r.advance) continue;
        font.image[(size_t(ty) * font.width + tx) * 2 + 1] = r.coverage[size_t(by) * r.w + bx];
      }
    }
    Glyph g;
    g.dx = float(r.advance) / float(font.width);
    g.dy = float(lineHeight) / float(font.height);
    g.tx1 = float(x) / float(font.width);
    g.ty1 = float(y) / float(font.height);
    g.tx2 = float(x + r.advance) / float(font.width);
    g.ty2 = float(y + lineHeight) / float(font.height);
    font.glyphs.push_back(g);
    x += r.advance + pad;
  }
  return font;
}

}  // namespace glf
