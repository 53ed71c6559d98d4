// Assets layer: textures, models and fonts, read and kept.
// GLF fonts: upload into texture 0 and drawing.
#include <GL/gl.h>

#include "assets/FFonts.h"
#include "base/FBuild.h"

void LoadFont(GlfFont& font, const std::string& path) {
  std::vector<uint8_t> image;
  ReadGlfFile(path, font, image);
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

void DrawText(const std::string& text, const std::string& fontName) {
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
  const GlfFont& font = Fonts[size_t(i)];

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
