// Assets layer: textures, models and fonts, read and kept.
// GLF fonts: upload into texture 0 and drawing.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/FFonts.h"
#include "assets/FTextures.h"
#include "base/FBuild.h"

bool TextCacheEnabled = true;
uint64_t TextCacheHits = 0;

void LoadFont(GlfFont& font, const std::string& path) {
  std::vector<uint8_t> image;
  ReadGlfFile(path, font, image);
  ClearTextCache();  // texture 0 changes: every text's picture with it
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Rows are tightly packed pairs of bytes.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, 2, font.TexWidth, font.TexHeight, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
               image.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void LoadDefaultFont() { LoadFont(DefaultFont, MeasureFontPath); }

namespace {

TTextCacheGl Gl;

// DrawString; with coverage, the destination's alpha gathers the passes'
// coverage (one minus what shows through) instead of blending like colour.
void DrawGlyphs(const GlfFont& font, std::string_view text, bool coverage) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  if (coverage)
    Gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, font.Tex);
  // clang-format off
  glBegin(GL_QUADS);
    float x = 0;
    for (char c : text) {
      const GlfChar* g = GlyphOf(font, static_cast<unsigned char>(c));
      if (!g) continue;  // no glyph: nothing drawn, no advance
      const float w = float(font.TexWidth) * g->dx, h = float(font.TexHeight) * g->dy;
      glTexCoord2f(g->tx1, g->ty1); glVertex2f(x, 0);
      glTexCoord2f(g->tx1, g->ty2); glVertex2f(x, h);
      glTexCoord2f(g->tx2, g->ty2); glVertex2f(x + w, h);
      glTexCoord2f(g->tx2, g->ty1); glVertex2f(x + w, 0);
      x += w;
    }
  glEnd();
  // clang-format on
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

void DrawString(const GlfFont& font, const std::string& text) { DrawGlyphs(font, text, false); }

namespace {

// The font of a name, loaded on first use.
const GlfFont& DrawingFont(const std::string& fontName) {
  const std::string name = fontName.empty() ? DefaultFontName : fontName;
  int i = FindFont(name);
  if (i < 0) {
    // Both lists grow only once the font has loaded, so names and fonts stay
    // at the same positions and a failed file is tried again next time.
    GlfFont font;
    LoadFont(font, "Fonts/" + name + ".glf");
    Fonts.push_back(std::move(font));
    FontNames.push_back(name);
    i = int(Fonts.size()) - 1;
  }
  return Fonts[size_t(i)];
}

// The seven passes of DrawText in the colour, leaving the colour as DrawText does.
void DrawPasses(const GlfFont& font, std::string_view text, const GLfloat color[3], bool coverage) {
  // Shadow: copies at (1, 2), (2, 2) and (1, 2).
  glColor3f(0, 0, 0);
  // clang-format off
  glPushMatrix();
    glTranslatef(1, 1, 0);
    glTranslatef(0, 1, 0);
    DrawGlyphs(font, text, coverage);
    glTranslatef(1, 0, 0);
    DrawGlyphs(font, text, coverage);
    glTranslatef(-1, 0, 0);
    DrawGlyphs(font, text, coverage);
  glPopMatrix();
  // clang-format on

  // Text, thickened: copies at (0, 0), (0, 0.5), (0.5, 0.5) and (0, 0.5).
  glColor3f(color[0], color[1], color[2]);
  // clang-format off
  glPushMatrix();
    DrawGlyphs(font, text, coverage);
    glTranslatef(0, 0.5f, 0);
    DrawGlyphs(font, text, coverage);
    glTranslatef(0.5f, 0, 0);
    DrawGlyphs(font, text, coverage);
    glTranslatef(-0.5f, 0, 0);
    DrawGlyphs(font, text, coverage);
  glPopMatrix();
  // clang-format on
  // zabu-lite ends on opaque white whatever colour it was given.
  if constexpr (LiteBuild) glColor3f(1, 1, 1);
}

}  // namespace

void DrawText(const std::string& text, const std::string& fontName) {
  const GlfFont& font = DrawingFont(fontName);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  DrawPasses(font, text, color, false);
}

// ---------------------------------------------------------------------------
// The text cache
//
// The seven passes blend the same glyphs over whatever lies under the text,
// so their sum can be kept once as an image: its colour is what the passes
// leave over black (colour already multiplied by coverage) and its alpha how
// much of the ground they cover. Drawn with (1, 1 - alpha) that image gives
// what the passes give, in one quad instead of seven passes of glyphs; only
// the rounding of each pass's blend is lost, a level here and there.
//
// An image is made where the passes would draw, to a fraction of a pixel:
// the same matrices and a viewport shifted by whole pixels onto its slot in
// an atlas texture (a framebuffer object over it), so it holds the very
// pixels the passes would make there over black. It serves every later draw
// of the same text, font, colour and scale at the same fraction of a pixel,
// wherever the whole pixels put it. The atlas fills shelf by shelf; when it
// is full it is emptied and the images are made again as they are drawn.

namespace {

// Where a text lands in the window: x = OriginX + ScaleX * u and
// y = OriginY + ScaleY * v (window pixels, y up) for a point (u, v) of the
// text's own units.
struct TPlacement {
  double ScaleX = 0, ScaleY = 0, OriginX = 0, OriginY = 0;
};

struct TTextImage {
  std::string Text, Font;
  std::array<float, 3> Colour{};
  double ScaleX = 0, ScaleY = 0;
  double OffsetX = 0, OffsetY = 0;  // the origin's place in the image's box, in 65536ths of a pixel
  int W = 0, H = 0;                 // the box
  int AtlasX = 0, AtlasY = 0;       // its slot
};

struct TShelf {
  int Y = 0, Height = 0, Used = 0;
};

constexpr int AtlasWidth = 2048, AtlasHeight = 1024;
constexpr size_t MaxTextImages = 1024;
constexpr const char* AtlasTextureName = "<text cache>";

struct TTextCache {
  bool Broken = false;  // the atlas cannot be drawn to: every text takes its seven passes
  GLuint Atlas = 0, Framebuffer = 0;
  std::vector<TTextImage> Images;
  std::vector<TShelf> Shelves;
  int NextShelfY = 0;
};
TTextCache Cache;

bool HasEntryPoints() {
  return Gl.GenFramebuffers && Gl.BindFramebuffer && Gl.FramebufferTexture2D && Gl.CheckFramebufferStatus &&
         Gl.BlendFuncSeparate;
}

void EmptyAtlas() {
  Cache.Images.clear();
  Cache.Shelves.clear();
  Cache.NextShelfY = 0;
}

// The atlas and its framebuffer, made on first use. The atlas is an entry of
// the texture cache, which is the only maker of texture names; should that
// list start again, so does the atlas.
bool ReadyAtlas() {
  if (Cache.Broken) return false;
  const int entry = FindTextureName(AtlasTextureName);
  if (Cache.Atlas != 0 && entry >= 0 && GLuint(entry + 1) == Cache.Atlas) return true;
  EmptyAtlas();
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (!HasEntryPoints() || largest < AtlasWidth) {
    Cache.Broken = true;
    return false;
  }
  Cache.Atlas = ReserveTexture(AtlasTextureName);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, Cache.Atlas);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, AtlasWidth, AtlasHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  if (Cache.Framebuffer == 0) Gl.GenFramebuffers(1, &Cache.Framebuffer);
  GLint drawing = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
  Gl.BindFramebuffer(GL_FRAMEBUFFER, Cache.Framebuffer);
  Gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Cache.Atlas, 0);
  const bool complete = Gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  Gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(drawing));
  if (!complete) Cache.Broken = true;
  return complete;
}

// A slot of w x h pixels: on a shelf of about that height with room left,
// or on a new shelf. False when the atlas has no room.
bool FindSlot(int w, int h, int& x, int& y) {
  if (w > AtlasWidth || h > AtlasHeight) return false;
  for (TShelf& s : Cache.Shelves)
    if (s.Height >= h && s.Height <= h + h / 4 + 2 && s.Used + w <= AtlasWidth) {
      x = s.Used, y = s.Y;
      s.Used += w;
      return true;
    }
  if (Cache.NextShelfY + h > AtlasHeight) return false;
  Cache.Shelves.push_back({Cache.NextShelfY, h, w});
  x = 0, y = Cache.NextShelfY;
  Cache.NextShelfY += h;
  return true;
}

// The placement under the current matrices and viewport; false for a turned,
// sheared or perspective one (never the interface's), which is drawn as always.
bool PlacementOf(const std::array<double, 16>& mv, const std::array<double, 16>& pr, const std::array<int, 4>& vp,
                 TPlacement& p) {
  double m[16];  // projection x model-view, by columns
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += pr[k * 4 + r] * mv[c * 4 + k];
      m[c * 4 + r] = sum;
    }
  if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || !(m[15] > 0)) return false;
  p.ScaleX = m[0] / m[15] * vp[2] / 2;
  p.ScaleY = m[5] / m[15] * vp[3] / 2;
  p.OriginX = vp[0] + (m[12] / m[15] + 1) * vp[2] / 2;
  p.OriginY = vp[1] + (m[13] / m[15] + 1) * vp[3] / 2;
  return std::isfinite(p.ScaleX) && std::isfinite(p.ScaleY) && std::isfinite(p.OriginX) && std::isfinite(p.OriginY);
}

// The box (window pixels, y up) the passes can reach: the glyphs, the
// shadow's two units right and down, and a pixel more on every side.
bool BoxOf(const GlfFont& font, std::string_view text, const TPlacement& p, int& x0, int& y0, int& x1, int& y1) {
  double w = 0, h = 0;
  for (char c : text)
    if (const GlfChar* g = GlyphOf(font, static_cast<unsigned char>(c))) {
      w += double(font.TexWidth) * g->dx;
      h = std::max(h, double(font.TexHeight) * g->dy);
    }
  const double ax = p.OriginX, bx = p.OriginX + p.ScaleX * (w + 2);
  const double ay = p.OriginY, by = p.OriginY + p.ScaleY * (h + 2);
  const double lox = std::min(ax, bx), hix = std::max(ax, bx), loy = std::min(ay, by), hiy = std::max(ay, by);
  if (!(hix - lox < AtlasWidth && hiy - loy < AtlasHeight && std::abs(lox) < 1e6 && std::abs(loy) < 1e6)) return false;
  x0 = static_cast<int>(std::floor(lox)) - 1;
  y0 = static_cast<int>(std::floor(loy)) - 1;
  x1 = static_cast<int>(std::ceil(hix)) + 1;
  y1 = static_cast<int>(std::ceil(hiy)) + 1;
  return true;
}

// Draws the passes into the image's slot, over transparent black, with the
// caller's matrices and a viewport moved by whole pixels from (x0, y0) to the slot.
void MakeImage(const GlfFont& font, std::string_view text, const GLfloat colour[3], const std::array<int, 4>& vp,
               const TTextImage& e, int x0, int y0) {
  GLint drawing = 0, scissorBox[4];
  GLfloat clear[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
  glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  Gl.BindFramebuffer(GL_FRAMEBUFFER, Cache.Framebuffer);
  glViewport(vp[0] + e.AtlasX - x0, vp[1] + e.AtlasY - y0, vp[2], vp[3]);
  glEnable(GL_SCISSOR_TEST);
  glScissor(e.AtlasX, e.AtlasY, e.W, e.H);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawPasses(font, text, colour, true);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  if (!scissor) glDisable(GL_SCISSOR_TEST);
  Gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(drawing));
  glViewport(vp[0], vp[1], vp[2], vp[3]);
}

// A cached text's place in the window: its image over the box at (X, Y).
struct TQuad {
  size_t Image;  // in Cache.Images
  int X, Y;
};

// The images over their boxes, texel for pixel, in one draw.
void DrawImages(const std::vector<TQuad>& quads, const std::array<int, 4>& vp) {
  if (quads.empty()) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Cache.Atlas);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the images' colour is already weighted by their alpha
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  for (const TQuad& q : quads) {
    const TTextImage& e = Cache.Images[q.Image];
    const float u0 = float(e.AtlasX) / AtlasWidth, u1 = float(e.AtlasX + e.W) / AtlasWidth;
    const float v0 = float(e.AtlasY) / AtlasHeight, v1 = float(e.AtlasY + e.H) / AtlasHeight;
    // clang-format off
    glTexCoord2f(u0, v0); glVertex2i(q.X, q.Y);
    glTexCoord2f(u1, v0); glVertex2i(q.X + e.W, q.Y);
    glTexCoord2f(u1, v1); glVertex2i(q.X + e.W, q.Y + e.H);
    glTexCoord2f(u0, v1); glVertex2i(q.X, q.Y + e.H);
    // clang-format on
  }
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The image of the text at the placement (its place in Cache.Images), made
// now if it is not kept; -1 when it cannot be kept (too large for the atlas). Making room may empty the
// atlas: the quads waiting to be drawn are drawn first.
ptrdiff_t ImageOf(const GlfFont& font, std::string_view text, const std::string& fontName, const GLfloat colour[4],
                  const TPlacement& p, double x, double y, const std::array<int, 4>& vp, std::vector<TQuad>& waiting,
                  int& x0, int& y0) {
  TTextImage key;
  key.Colour = {colour[0], colour[1], colour[2]};
  TPlacement at = p;
  at.OriginX += p.ScaleX * x;
  at.OriginY += p.ScaleY * y;
  int x1, y1;
  // Only a text wholly in the viewport: the image is cut where the window
  // cuts the passes, and the same image may serve the text elsewhere.
  if (!BoxOf(font, text, at, x0, y0, x1, y1) || x0 < vp[0] || y0 < vp[1] || x1 > vp[0] + vp[2] || y1 > vp[1] + vp[3])
    return -1;
  key.ScaleX = p.ScaleX, key.ScaleY = p.ScaleY;
  // The matrices are kept in single precision: the same fraction of a pixel
  // comes out a little different at different places. A 65536th of a pixel
  // is far below what the rasteriser tells apart.
  key.OffsetX = std::round((at.OriginX - x0) * 65536), key.OffsetY = std::round((at.OriginY - y0) * 65536);
  key.W = x1 - x0, key.H = y1 - y0;
  for (size_t i = 0; i < Cache.Images.size(); ++i)
    if (const TTextImage& e = Cache.Images[i]; e.W == key.W && e.H == key.H && e.OffsetX == key.OffsetX &&
                                               e.OffsetY == key.OffsetY && e.ScaleX == key.ScaleX &&
                                               e.ScaleY == key.ScaleY && e.Colour == key.Colour && e.Text == text &&
                                               e.Font == fontName) {
      ++TextCacheHits;
      return static_cast<ptrdiff_t>(i);
    }
  if (Cache.Images.size() >= MaxTextImages || !FindSlot(key.W, key.H, key.AtlasX, key.AtlasY)) {
    DrawImages(waiting, vp);
    waiting.clear();
    EmptyAtlas();
    if (!FindSlot(key.W, key.H, key.AtlasX, key.AtlasY)) return -1;
  }
  key.Text = text;
  key.Font = fontName;
  Cache.Images.push_back(std::move(key));
  const TTextImage& made = Cache.Images.back();
  glPushMatrix();
  glTranslated(x, y, 0);
  MakeImage(font, text, colour, vp, made, x0, y0);
  glPopMatrix();
  return static_cast<ptrdiff_t>(Cache.Images.size()) - 1;
}

}  // namespace

void SetTextCacheGl(const TTextCacheGl& gl) {
  Gl = gl;
  // A new context: whatever was made belonged to the last one.
  Cache = TTextCache{};
}

void DrawTextsCached(const std::vector<TPlacedText>& texts, const std::string& fontName) {
  if (texts.empty()) return;
  const GlfFont& font = DrawingFont(fontName);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  std::array<double, 16> mv, pr;
  std::array<int, 4> vp;
  TPlacement p;
  const bool cached = TextCacheEnabled && !glIsEnabled(GL_DEPTH_TEST) && ReadyAtlas();
  if (cached) {
    glGetDoublev(GL_MODELVIEW_MATRIX, mv.data());
    glGetDoublev(GL_PROJECTION_MATRIX, pr.data());
    glGetIntegerv(GL_VIEWPORT, vp.data());
  }
  const bool placed = cached && PlacementOf(mv, pr, vp, p);
  static std::vector<TQuad> waiting;  // reused: a run draws every frame
  waiting.clear();
  for (const TPlacedText& t : texts) {
    int x0 = 0, y0 = 0;
    const ptrdiff_t image =
        placed && !t.Text.empty() ? ImageOf(font, t.Text, fontName, colour, p, t.X, t.Y, vp, waiting, x0, y0) : -1;
    if (image >= 0) {
      waiting.push_back({static_cast<size_t>(image), x0, y0});
    } else {
      // Drawn pass by pass, in its turn among the others.
      DrawImages(waiting, vp);
      waiting.clear();
      glPushMatrix();
      glTranslated(t.X, t.Y, 0);
      DrawPasses(font, t.Text, colour, false);
      glPopMatrix();
    }
    // zabu-lite's texts after the first are white: DrawText leaves it so.
    if constexpr (LiteBuild) colour[0] = colour[1] = colour[2] = 1;
  }
  DrawImages(waiting, vp);
  waiting.clear();
  // The state DrawText leaves: the colour kept with alpha 1 (zabu-lite: white).
  if constexpr (LiteBuild)
    glColor3f(1, 1, 1);
  else
    glColor3f(colour[0], colour[1], colour[2]);
}

void ClearTextCache() { EmptyAtlas(); }
