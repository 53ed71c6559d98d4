// Assets layer: textures, models and fonts, read and kept.
// GLF bitmap fonts: reading and measuring (FFonts.cpp, headless), uploading
// and drawing (FFontsGL.cpp). Every font draws from texture name 0, so the
// texture cache's numbering is untouched; texture 0 holds the image of the
// font loaded last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// One glyph: its size as fractions of the texture's width and height, and
// the texture coordinates of two opposite corners.
struct GlfChar {
  float dx = 0, dy = 0;
  float tx1 = 0, ty1 = 0;
  float tx2 = 0, ty2 = 0;
};
static_assert(sizeof(GlfChar) == 24, "glyph record as stored in the file");

struct GlfFont {
  uint32_t Tex = 0;                     // always 0
  int32_t TexWidth = 0, TexHeight = 0;  // pixels
  int32_t StartChar = 0, EndChar = 0;   // character codes covered, inclusive
  std::vector<GlfChar> Chars;           // one per code StartChar .. EndChar
};

// A font file that is missing, short or inconsistent with itself.
struct TFontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The glyph of a character, null outside the font's range.
const GlfChar* GlyphOf(const GlfFont& font, unsigned char c);

// Decodes a whole GLF file held in memory into the font and its image
// (TexWidth * TexHeight luminance-alpha byte pairs). Raises TFontError when
// the header's character range or image size does not match the file; path
// only names it in messages. Never reads outside the buffer.
void ReadGlf(const uint8_t* data, size_t size, const std::string& path, GlfFont& font, std::vector<uint8_t>& image);

// The same from a file (backslashes in the path separate folders); a missing
// file raises TFontError.
void ReadGlfFile(const std::string& path, GlfFont& font, std::vector<uint8_t>& image);

struct TTextSize {
  int32_t Width = 0, Height = 0;
};

// The pixels the text takes in the font: the sum of the glyph widths and the
// largest glyph height, each rounded to the nearest integer (halves to even).
// Characters outside the font's range take no room.
TTextSize MeasureText(const GlfFont& font, const std::string& text);

// The measuring font, read from "Fonts/Thorndale14.glf" with the rendering
// context; used only to measure texts.
inline constexpr const char* MeasureFontPath = "Fonts/Thorndale14.glf";
extern GlfFont DefaultFont;

// The font list used for drawing: names (letter case ignored) and, at the
// same positions, their fonts, loaded on first use. Fonts are never unloaded.
inline constexpr const char* DefaultFontName = "Thorndale16";
extern std::vector<std::string> FontNames;
extern std::vector<GlfFont> Fonts;

// Start-up (after the rendering context exists): empty font list.
void CreateFontCache();

// Position of the name in the font list, letter case ignored; -1 when absent.
int FindFont(const std::string& name);

// ---- OpenGL (FFontsGL.cpp); the context must be current --------------------

// Reads the file into the font and uploads its image into texture 0
// (clamped, linear, modulate, no mipmaps). Raises TFontError.
void LoadFont(GlfFont& font, const std::string& path);

// Loads DefaultFont from MeasureFontPath (rendering context set-up).
void LoadDefaultFont();

// Draws the text once from the current origin along +x, glyphs from y = 0 to
// their height, in the current colour.
void DrawString(const GlfFont& font, const std::string& text);

// Draws the text in the named font ("" for "Thorndale16", loaded from
// "Fonts/<name>.glf" on first use) with a black shadow and a thickened
// stroke. Leaves the current colour as it was, with alpha 1 (zabu-lite: opaque white).
void DrawText(const std::string& text, const std::string& fontName);

// Draws exactly what DrawText draws, in every channel of every pixel, from a
// cache of the pictures of earlier calls: a text drawn again with the same
// font, colour, matrices and viewport over the same pixels is copied in one
// step instead of its seven passes. Otherwise it is drawn by DrawText and
// kept (64 texts at most, the least recently used go first). Reads the
// pixels under the text back each time, so it needs a readable colour buffer.
void DrawTextCached(const std::string& text, const std::string& fontName);
// Whether DrawTextCached uses its cache (true; false: it is DrawText).
extern bool TextCacheEnabled;
// Texts drawn from the cache so far.
extern uint64_t TextCacheHits;
// Forgets every kept picture.
void ClearTextCache();
