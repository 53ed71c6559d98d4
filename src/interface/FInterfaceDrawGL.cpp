// Interface layer: the interface description, its layout, drawing and events.
// Drawing the interface in the overlay, in interface units: the pass is
// prepared headless (handlers, layout, measuring) and drawn here.
#include <GL/gl.h>

#include "assets/FFonts.h"
#include "assets/FTextures.h"
#include "interface/FInterfaceDraw.h"
#include "interface/FInterfaceUtils.h"

namespace {

// Edges in double: a right or bottom edge may lie beyond the 32-bit range.
void Corners(const TInterfaceDrawItem& item, double& left, double& top, double& right, double& bottom) {
  left = item.left;
  top = item.top;
  right = double(item.left) + item.width;
  bottom = double(item.top) + item.height;
}

// An untextured quad in the current colour.
void FillQuad(double l, double t, double r, double b) {
  glBegin(GL_QUADS);
  glVertex3d(l, t, 0);
  glVertex3d(r, t, 0);
  glVertex3d(r, b, 0);
  glVertex3d(l, b, 0);
  glEnd();
}

void DrawBackdrop(const TInterfaceDrawItem& item) {
  double l, t, r, b;
  Corners(item, l, t, r, b);
  glColor3f(0.1f, 0.1f, 0.1f);
  FillQuad(l, t, r, b);
  glColor3f(1, 1, 1);
}

// A one-colour image (a shade, a plain panel) drawn as its colour: the same
// pixels without a texture to sample, which the software renderer charges
// for every pixel of the quad.
void DrawOneColour(const TTexel& texel, double l, double t, double r, double b) {
  GLfloat current[4];
  glGetFloatv(GL_CURRENT_COLOR, current);  // what a textured quad modulates by
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(texel[0] / 255.0f * current[0], texel[1] / 255.0f * current[1], texel[2] / 255.0f * current[2],
            texel[3] / 255.0f * current[3]);
  FillQuad(l, t, r, b);
  glDisable(GL_BLEND);
  glColor4fv(current);
}

void DrawTexture(const TInterfaceDrawItem& item) {
  double l, t, r, b;
  Corners(item, l, t, r, b);
  UseTexture(item.content);  // loads it on first use
  if (TTexel texel; OneColourTexture(item.content, texel)) {
    DrawOneColour(texel, l, t, r, b);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glTexCoord2f(item.texLeft, 1 - item.texTop);
  glVertex3d(l, t, 0);
  glTexCoord2f(item.texRight, 1 - item.texTop);
  glVertex3d(r, t, 0);
  glTexCoord2f(item.texRight, 1 - item.texBottom);
  glVertex3d(r, b, 0);
  glTexCoord2f(item.texLeft, 1 - item.texBottom);
  glVertex3d(l, b, 0);
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

void DrawInterfaceFrame(int32_t index) {
  static TInterfaceDrawList list;  // reused: its strings keep their buffers between frames
  static std::vector<TPlacedText> texts;
  list.count = 0;
  PrepareInterfaceFrame(index, list);
  glColor3f(1, 1, 1);
  for (size_t i = 0; i < list.count;) {
    const TInterfaceDrawItem& item = list.items[i];
    switch (item.kind) {
      case TInterfaceDrawItem::Kind::Backdrop: DrawBackdrop(item); break;
      case TInterfaceDrawItem::Kind::Texture: DrawTexture(item); break;
      case TInterfaceDrawItem::Kind::Text: {
        // Measured with the measuring font, drawn with the default font. The
        // texts that follow one another go together: unchanged ones come
        // from the text cache in one draw.
        texts.clear();
        for (; i < list.count && list.items[i].kind == TInterfaceDrawItem::Kind::Text; ++i)
          texts.push_back({list.items[i].content, double(list.items[i].left), double(list.items[i].top)});
        DrawTextsCached(texts, "");
        continue;
      }
    }
    ++i;
  }
}
