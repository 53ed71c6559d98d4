// Render layer: camera, terrain, models, the scene frame and the pointer.
// The picking pass, the ground point under the pointer and the drawn cursor.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <limits>

#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "display/FResolution.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FView.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

constexpr int PickBufferSize = 1024;  // four values per hit record: at most 256 units
constexpr const char* CursorSheet = "Textures\\Cursor\\HumanCursor.tga";

// Multiplies the view onto whichever matrix is current, so the caller selects the matrix mode and
// sets the perspective first.
void LookAtCamera() {
  gluLookAt(static_cast<double>(Camera.EyeX), static_cast<double>(Camera.EyeY), static_cast<double>(Camera.EyeZ),
            static_cast<double>(Camera.CenterX), static_cast<double>(Camera.CenterY),
            static_cast<double>(Camera.CenterZ), 0.0, 1.0, 0.0);
}

}  // namespace

void InitPointer() {
  SDL_ShowCursor(SDL_DISABLE);
  SetCursorKind(CursorNormal, false, false, false, false);
  Mouse.Dragging = false;
  Mouse.LastClickTime = 0;
}

// Draws the scene once in selection mode through a small window around the pointer or the drag
// box; GL reports the unit names that touch it. A miss clears Hovering but leaves the old ids in
// Hits, so DrawCursor and DrawUnits let an id count only while Hovering is set.
void PickUnits() {
  if (Mouse.Placing) {
    Mouse.Hovering = false;
    return;
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  static GLuint buffer[PickBufferSize];
  // The buffer has to be registered before GL_SELECT is entered.
  glSelectBuffer(PickBufferSize, buffer);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glRenderMode(GL_SELECT);
  glInitNames();
  // One entry must be on the name stack, because DrawUnits replaces the top name with glLoadName
  // and never pushes.
  glPushName(0);
  glLoadIdentity();
  const double height = viewport[3];
  if (!Mouse.Dragging) {
    // GL counts window y from the bottom: in a viewport 600 high, pointer y 100 becomes 500. The
    // pick matrix goes in before the perspective so that it enlarges the picked region of the
    // finished projection.
    gluPickMatrix(Mouse.X, height - Mouse.Y, 1, 1, viewport);
  } else {
    // The region is centred on the middle of the box. A drag from x = 100 to 300 gives centre 200
    // and width 201; the + 1 keeps the size above zero when the drag is a straight line.
    gluPickMatrix((Mouse.DragStartX + Mouse.X) / 2, height - (Mouse.DragStartY + Mouse.Y) / 2,
                  std::fabs(Mouse.X - Mouse.DragStartX) + 1, std::fabs(Mouse.Y - Mouse.DragStartY) + 1, viewport);
  }
  gluPerspective(30.0, static_cast<double>(ViewportSize.Width) / static_cast<double>(ViewportSize.Height), 0.0001,
                 10000.0);
  LookAtCamera();
  // Units are placed on the model-view matrix, which holds the identity here.
  glMatrixMode(GL_MODELVIEW);
  ExtractFrustum();
  DrawScene(true);
  // Leaving selection mode returns the number of records, or -1 when they overflowed the buffer.
  const GLint records = glRenderMode(GL_RENDER);
  if (records > 0) {
    Mouse.Hovering = true;
    // Each record names a unit by its index in Units: kept as its Id.
    Mouse.Hits.clear();
    // With one name on the stack a record is four values: name count, nearest depth, farthest
    // depth, name. Record i therefore has its name at 4 * i + 3.
    for (GLint i = 0; i < records; ++i)
      if (const GLuint name = buffer[4 * i + 3]; name < Units.size()) Mouse.Hits.push_back(Units[name]->Id);
  } else {
    Mouse.Hovering = false;  // nothing, or more records than the buffer holds
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// Follows the line of sight from the far plane (depth 1) to the near plane (depth 0) and takes the
// point where it crosses z = 0. If any step fails, the previous ground point stays.
void UnprojectPointer() {
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float wy = static_cast<float>(viewport[3] - Mouse.Y);
  GLdouble fx, fy, fz, nx, ny, nz;
  if (gluUnProject(Mouse.X, wy, 1.0, modelview, projection, viewport, &fx, &fy, &fz) != GL_TRUE) return;
  if (gluUnProject(Mouse.X, wy, 0.0, modelview, projection, viewport, &nx, &ny, &nz) != GL_TRUE) return;
  // The share of the way from far to near at which z is 0. With fz = -100 and nz = 300 it is 100 /
  // 400, a quarter of the way.
  const double gx = fx - fz / (nz - fz) * (nx - fx);
  const double gy = fy - fz / (nz - fz) * (ny - fy);
  auto fits = [](double v) {
    // A line parallel to the ground divides by zero and gives an infinity or NaN; converting that,
    // or a value beyond 32 bits, to an integer would be undefined.
    return std::isfinite(v) && v > std::numeric_limits<int32_t>::min() && v < std::numeric_limits<int32_t>::max();
  };
  if (!fits(gx) || !fits(gy)) return;
  Mouse.GroundX = static_cast<int32_t>(std::nearbyint(gx));
  Mouse.GroundY = static_cast<int32_t>(std::nearbyint(gy));
}

void DrawCursor() {
  if (Mouse.Placing) return;
  bool ownHit = false;
  if (Mouse.Hovering && !Mouse.Hits.empty()) {
    const TUnit* u = FindUnit(Mouse.Hits[0]);
    // The unit may have been removed since it was picked, in which case the hit counts as not own.
    ownHit = u && u->Owner == PlayerId;
  }
  const TCursorLook look = CursorLook(Mouse, FrameClock.Now, ownHit);
  if (look.Coloured) glColor3f(look.R, look.G, look.B);
  const TCursorCell c = CursorCell(look.Cell);

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  UseTexture(CursorSheet);
  // clang-format off
  glPushMatrix();
    glTranslated(Mouse.X, Mouse.Y, 0);
    if (look.Kind == CursorScroll) {
      // GL applies the last transformation first: the shift puts the middle of the sprite's right
      // edge on the origin, the rotation turns it about that point, and the pointer position comes
      // last. That edge point thus stays at the pointer for every angle.
      glRotated(ArrowAngle(Mouse.ScrollLeft, Mouse.ScrollRight, Mouse.ScrollUp, Mouse.ScrollDown), 0, 0, 1);
      glTranslated(-32, -16, 0);
    } else if (look.Kind == CursorTargeting || look.Kind == CursorTargetNothing) {
      // Centres the 32-pixel sprite on the pointer; the normal kind keeps its top-left corner
      // there.
      glTranslated(-16, -16, 0);
    }
    glBegin(GL_QUAD_STRIP);
      glTexCoord2f(c.s0, c.t0); glVertex3f(0, 0, 1);
      glTexCoord2f(c.s1, c.t0); glVertex3f(32, 0, 1);
      glTexCoord2f(c.s0, c.t1); glVertex3f(0, 32, 1);
      glTexCoord2f(c.s1, c.t1); glVertex3f(32, 32, 1);
    glEnd();
  glPopMatrix();
  // clang-format on
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(1, 1, 1);
}

void DrawColouredQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  glColor3f(0, 1, 1);
  // clang-format off
  glBegin(GL_QUADS);
    glVertex3d(x1, y1, -1);
    glVertex3d(x2, y2, -1);
    glVertex3d(x3, y3, -1);
    glVertex3d(x4, y4, -1);
  glEnd();
  // clang-format on
  glColor3f(1, 1, 1);
}

void DrawSelectionBox(double x1, double y1, double x2, double y2) {
  // A drag may run up or to the left. The bars below are set inward from the edges, so they need
  // (x1, y1) as the top-left corner.
  if (!(x2 >= x1)) std::swap(x1, x2);
  if (!(y2 >= y1)) std::swap(y1, y2);
  glEnable(GL_TEXTURE_2D);
  UseTexture("Textures/Blank.tga");
  glDisable(GL_TEXTURE_2D);
  // Four bars, two pixels thick, inside the box: for x from 100 to 200 the left one covers 100 to
  // 102 and the right one 198 to 200.
  DrawColouredQuad(x1, y1, x2, y1, x2, y1 + 2, x1, y1 + 2);
  DrawColouredQuad(x2 - 2, y1, x2, y1, x2, y2, x2 - 2, y2);
  DrawColouredQuad(x1, y2, x2, y2, x2, y2 - 2, x1, y2 - 2);
  DrawColouredQuad(x1, y1, x1 + 2, y1, x1 + 2, y2, x1, y2);
}
