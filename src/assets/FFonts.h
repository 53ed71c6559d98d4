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
#include <string_view>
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

// A text placed at (X, Y) of the current units.
struct TPlacedText {
  std::string_view Text;
  double X = 0, Y = 0;
};
// Draws each text at its place, in order, in the current colour, as DrawText
// draws it, from a cache of images of earlier calls: a text drawn again in
// the same font, colour and scale at the same fraction of a pixel (wherever
// the whole pixels put it) is one textured quad instead of seven passes of
// its glyphs, and the cached texts of a run go in one draw. The image keeps
// what the passes leave over black and how much they cover, so over any
// ground the picture is DrawText's but for rounding (a few levels in a
// channel, at the edges of glyphs). Texts under a turned or perspective
// transform, with depth testing on, cut by the viewport's edge or wider than
// the atlas, and every text while the context lacks framebuffer objects, take
// DrawText's passes. Same current colour after it as DrawText.
void DrawTextsCached(const std::vector<TPlacedText>& texts, const std::string& fontName);
// Whether DrawTextsCached uses its cache (true; false: every text takes its passes).
extern bool TextCacheEnabled;
// Texts drawn from the cache so far.
extern uint64_t TextCacheHits;
// Forgets every kept image.
void ClearTextCache();

// The OpenGL entry points the cache makes its images with: framebuffer
// objects (OpenGL 3.0 or ARB_framebuffer_object) and separate blend factors
// for alpha (1.4). The display layer looks them up when it makes a context
// and hands them over, which also forgets what the last context held; while
// any is missing, DrawTextsCached draws as DrawText does.
struct TTextCacheGl {
  void (*GenFramebuffers)(int count, unsigned int* names) = nullptr;
  void (*BindFramebuffer)(unsigned int target, unsigned int name) = nullptr;
  void (*FramebufferTexture2D)(unsigned int target, unsigned int attachment, unsigned int textureTarget,
                               unsigned int texture, int level) = nullptr;
  unsigned int (*CheckFramebufferStatus)(unsigned int target) = nullptr;
  void (*BlendFuncSeparate)(unsigned int sourceColour, unsigned int destinationColour, unsigned int sourceAlpha,
                            unsigned int destinationAlpha) = nullptr;
};
void SetTextCacheGl(const TTextCacheGl& gl);
