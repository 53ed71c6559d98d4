// Assets layer: textures, models and fonts, read and kept.
// GLF fonts: upload into texture 0 and drawing.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "assets/FFonts.h"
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

void DrawString(const GlfFont& font, const std::string& text) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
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

}  // namespace

void DrawText(const std::string& text, const std::string& fontName) {
  const GlfFont& font = DrawingFont(fontName);

  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);

  // Shadow: copies at (1, 2), (2, 2) and (1, 2).
  glColor3f(0, 0, 0);
  // clang-format off
  glPushMatrix();
    glTranslatef(1, 1, 0);
    glTranslatef(0, 1, 0);
    DrawString(font, text);
    glTranslatef(1, 0, 0);
    DrawString(font, text);
    glTranslatef(-1, 0, 0);
    DrawString(font, text);
  glPopMatrix();
  // clang-format on

  // Text, thickened: copies at (0, 0), (0, 0.5), (0.5, 0.5) and (0, 0.5).
  glColor3f(color[0], color[1], color[2]);
  // clang-format off
  glPushMatrix();
    DrawString(font, text);
    glTranslatef(0, 0.5f, 0);
    DrawString(font, text);
    glTranslatef(0.5f, 0, 0);
    DrawString(font, text);
    glTranslatef(-0.5f, 0, 0);
    DrawString(font, text);
  glPopMatrix();
  // clang-format on
  // zabu-lite ends on opaque white whatever colour it was given.
  if constexpr (LiteBuild) glColor3f(1, 1, 1);
}

// ---------------------------------------------------------------------------
// The text cache
//
// The seven blended passes of a text make a picture that depends on nothing
// but the text, its font and colour, where it is drawn (the matrices and the
// viewport) and the pixels under it. So each text keeps, with that key, the
// pixels of its box before it was drawn and after. When the key and the
// pixels before are the same again, the pixels after are written back in one
// copy: the same bytes the passes would make, in every channel. Otherwise
// the text is drawn as always and its entry renewed.

namespace {

struct TTextImage {
  std::string Text, Font;
  std::array<float, 3> Colour{};
  std::array<double, 16> ModelView{}, Projection{};
  std::array<int, 4> Viewport{};
  int X = 0, Y = 0, W = 0, H = 0;      // the box in window pixels (y up)
  std::vector<uint8_t> Before, After;  // RGBA, rows from the bottom
  uint64_t LastUse = 0;
};

constexpr size_t MaxTextImages = 64;
std::vector<TTextImage> TextImages;
uint64_t TextUses = 0;
std::vector<uint8_t> Pixels;  // the box as it is now

// The window box (y up) the text's passes can reach, clipped to the
// viewport; false when nothing of it is inside.
bool TextBox(const GlfFont& font, const std::string& text, const std::array<double, 16>& mv,
             const std::array<double, 16>& pr, const std::array<int, 4>& vp, int& x0, int& y0, int& x1, int& y1) {
  double w = 0, h = 0;
  for (char c : text)
    if (const GlfChar* g = GlyphOf(font, static_cast<unsigned char>(c))) {
      w += double(font.TexWidth) * g->dx;
      h = std::max(h, double(font.TexHeight) * g->dy);
    }
  // The passes reach 2 units right and down of the glyphs (the shadow).
  const double corners[4][2] = {{0, 0}, {w + 2, 0}, {0, h + 2}, {w + 2, h + 2}};
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (const auto& c : corners) {
    double e[4], p[4];
    for (int r = 0; r < 4; ++r) e[r] = mv[r] * c[0] + mv[4 + r] * c[1] + mv[12 + r];
    for (int r = 0; r < 4; ++r) p[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
    if (!(p[3] > 0)) return false;
    const double wx = vp[0] + (p[0] / p[3] + 1) / 2 * vp[2], wy = vp[1] + (p[1] / p[3] + 1) / 2 * vp[3];
    lo[0] = std::min(lo[0], wx), hi[0] = std::max(hi[0], wx);
    lo[1] = std::min(lo[1], wy), hi[1] = std::max(hi[1], wy);
  }
  if (!(hi[0] - lo[0] < 1e5 && hi[1] - lo[1] < 1e5)) return false;
  // A pixel more on every side: the boxes' edges are rounded one way or another.
  x0 = std::max(vp[0], static_cast<int>(std::floor(lo[0])) - 1);
  y0 = std::max(vp[1], static_cast<int>(std::floor(lo[1])) - 1);
  x1 = std::min(vp[0] + vp[2], static_cast<int>(std::ceil(hi[0])) + 1);
  y1 = std::min(vp[1] + vp[3], static_cast<int>(std::ceil(hi[1])) + 1);
  return x0 < x1 && y0 < y1;
}

void ReadBox(int x, int y, int w, int h, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

// Writes the pixels to the box unchanged: no texturing, blending or tests, a
// raster position a quarter pixel into the box's corner pixel.
void WriteBox(const TTextImage& e) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(e.Viewport[0], e.Viewport[0] + e.Viewport[2], e.Viewport[1], e.Viewport[1] + e.Viewport[3], -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2d(e.X + 0.25, e.Y + 0.25);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(e.W, e.H, GL_RGBA, GL_UNSIGNED_BYTE, e.After.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void DrawTextCached(const std::string& text, const std::string& fontName) {
  const GlfFont& font = DrawingFont(fontName);
  TTextImage key;
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  key.Colour = {colour[0], colour[1], colour[2]};
  glGetDoublev(GL_MODELVIEW_MATRIX, key.ModelView.data());
  glGetDoublev(GL_PROJECTION_MATRIX, key.Projection.data());
  glGetIntegerv(GL_VIEWPORT, key.Viewport.data());
  int x0, y0, x1, y1;
  if (!TextCacheEnabled || text.empty() ||
      !TextBox(font, text, key.ModelView, key.Projection, key.Viewport, x0, y0, x1, y1)) {
    DrawText(text, fontName);
    return;
  }
  key.X = x0, key.Y = y0, key.W = x1 - x0, key.H = y1 - y0;
  ReadBox(key.X, key.Y, key.W, key.H, Pixels);
  auto same = [&](const TTextImage& e) {
    return e.X == key.X && e.Y == key.Y && e.W == key.W && e.H == key.H && e.Colour == key.Colour &&
           e.ModelView == key.ModelView && e.Projection == key.Projection && e.Viewport == key.Viewport &&
           e.Text == text && e.Font == fontName;
  };
  auto it = std::find_if(TextImages.begin(), TextImages.end(), same);
  if (it != TextImages.end() && it->Before == Pixels) {
    it->LastUse = ++TextUses;
    ++TextCacheHits;
    WriteBox(*it);
    // The state DrawText leaves: the colour kept with alpha 1 (zabu-lite: white).
    if constexpr (LiteBuild)
      glColor3f(1, 1, 1);
    else
      glColor3f(colour[0], colour[1], colour[2]);
    return;
  }
  DrawText(text, fontName);
  if (it == TextImages.end()) {
    if (TextImages.size() >= MaxTextImages)
      it = std::min_element(TextImages.begin(), TextImages.end(),
                            [](const TTextImage& a, const TTextImage& b) { return a.LastUse < b.LastUse; });
    else
      it = TextImages.emplace(TextImages.end());
    key.Text = text;
    key.Font = fontName;
    *it = std::move(key);
  }
  it->Before.swap(Pixels);
  ReadBox(it->X, it->Y, it->W, it->H, it->After);
  it->LastUse = ++TextUses;
}

void ClearTextCache() {
  TextImages.clear();
  TextUses = 0;
}
