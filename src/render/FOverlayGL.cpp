// Render layer: camera, terrain, models, the scene frame and the pointer.
// The battlefield overlay drawn: health bars, order markers, queued
// waypoints and the minimap, in the overlay's pixel projection (y downward),
// untextured and unblended, each kind in one batch.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "display/FResolution.h"
#include "map/Fmap.h"
#include "render/FOverlay.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

// The scene's camera as SetupView left it, for placing things of the world
// on the overlay.
struct TSceneMatrices {
  std::array<double, 16> Projection{};
  std::array<double, 16> ModelView{};
  std::array<GLint, 4> Viewport{};
} Scene;

// A world point in overlay pixels (y downward); false behind the camera.
bool ToScreen(double x, double y, double z, double& sx, double& sy) {
  const auto& p = Scene.Projection;
  const auto& m = Scene.ModelView;
  double e[4];
  for (int r = 0; r < 4; ++r) e[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
  double c[4];
  for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
  if (!(c[3] > 1e-9)) return false;
  const double nx = c[0] / c[3], ny = c[1] / c[3];
  const auto& v = Scene.Viewport;
  sx = v[0] + (nx + 1) / 2 * v[2];
  const double up = v[1] + (ny + 1) / 2 * v[3];
  sy = ViewportSize.Height - up;
  return true;
}

// The ground point (z = 0) under an overlay pixel.
bool GroundUnder(double sx, double sy, double& wx, double& wy) {
  const double wy0 = ViewportSize.Height - sy;
  double fx, fy, fz, nx, ny, nz;
  if (!gluUnProject(sx, wy0, 1.0, Scene.ModelView.data(), Scene.Projection.data(), Scene.Viewport.data(), &fx, &fy,
                    &fz))
    return false;
  if (!gluUnProject(sx, wy0, 0.0, Scene.ModelView.data(), Scene.Projection.data(), Scene.Viewport.data(), &nx, &ny,
                    &nz))
    return false;
  if (nz == fz) return false;
  const double t = fz / (nz - fz);
  wx = fx - t * (nx - fx);
  wy = fy - t * (ny - fy);
  return true;
}

void Quad(double l, double t, double r, double b) {
  glVertex2d(l, t);
  glVertex2d(r, t);
  glVertex2d(r, b);
  glVertex2d(l, b);
}

void DrawHealthBars() {
  const bool alt = IsKeyDown(VK::Menu);
  const double width = ViewportSize.Width, height = ViewportSize.Height;
  glBegin(GL_QUADS);
  for (const auto& unit : Units) {
    const TUnit& u = *unit;
    if (!ShowsHealthBar(u, alt)) continue;
    const double half = HealthBarWorldWidth(u) / 2, z = HealthBarWorldHeight(u);
    double cx, cy, lx, ly, rx, ry;
    if (!ToScreen(u.Position.x, u.Position.y, z, cx, cy)) continue;
    if (cx < -64 || cy < -64 || cx > width + 64 || cy > height + 64) continue;  // outside the view
    if (!ToScreen(u.Position.x - half, u.Position.y, z, lx, ly) ||
        !ToScreen(u.Position.x + half, u.Position.y, z, rx, ry))
      continue;
    const double w = std::round(rx - lx);
    if (w < 4) continue;
    const double h = std::max(2.0, std::round(w / 8));
    const double l = std::round(cx - w / 2), t = std::round(cy - h);
    const double filled = std::round(w * HealthFraction(u));
    const TSideColour c = SideColour(u.Owner, PlayerId);
    // clang-format off
    glColor3f(0, 0, 0);          Quad(l - 1, t - 1, l + w + 1, t + h + 1);  // outline
    glColor3f(0.2f, 0.2f, 0.2f); Quad(l + filled, t, l + w, t + h);         // the part lost
    glColor3f(c.R, c.G, c.B);    Quad(l, t, l + filled, t + h);             // what is left
    // clang-format on
  }
  glEnd();
}

void DrawOrderMarkers() {
  const int64_t now = FrameClock.Now;
  ExpireOrderMarkers(now);
  constexpr int Segments = 20;
  glLineWidth(2);
  for (const TOrderMarker& m : OrderMarkers) {
    const double radius = 14 * (0.35 + 0.65 * OrderMarkerScale(m, now));
    if (m.Attack)
      glColor3f(1, 0.15f, 0.1f);
    else
      glColor3f(0.2f, 1, 0.2f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < Segments; ++i) {
      const double a = 2 * M_PI * i / Segments;
      double sx, sy;
      if (ToScreen(m.X + radius * std::cos(a), m.Y + radius * std::sin(a), 0, sx, sy)) glVertex2d(sx, sy);
    }
    glEnd();
  }
  glLineWidth(1);
}

void DrawQueuedWaypoints() {
  if (!IsKeyDown(VK::Shift)) return;
  glColor3f(0.55f, 1, 0.55f);
  for (const TUnit* u : Selection) {
    const std::vector<TWorldPoint> points = OrderPoints(*u);
    if (points.empty()) continue;
    glBegin(GL_LINE_STRIP);
    double sx, sy;
    if (ToScreen(u->Position.x, u->Position.y, 0, sx, sy)) glVertex2d(sx, sy);
    for (const TWorldPoint& p : points)
      if (ToScreen(p.X, p.Y, 0, sx, sy)) glVertex2d(sx, sy);
    glEnd();
    glBegin(GL_QUADS);
    for (const TWorldPoint& p : points)
      if (ToScreen(p.X, p.Y, 0, sx, sy))
        Quad(std::round(sx) - 3, std::round(sy) - 3, std::round(sx) + 3, std::round(sy) + 3);
    glEnd();
  }
}

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when nothing
// of it is inside.
bool ClipSegment(double left, double top, double right, double bottom, TWorldPoint& a, TWorldPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.X - left, right - a.X, a.Y - top, bottom - a.Y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const TWorldPoint from = a;
  a = {from.X + t0 * dx, from.Y + t0 * dy};
  b = {from.X + t1 * dx, from.Y + t1 * dy};
  return true;
}

void DrawMinimap() {
  const TMinimapRect r = MinimapRect(ViewportSize.Width, ViewportSize.Height);
  if (r.Size <= 0 || Map.Width <= 0 || Map.Height <= 0) return;
  const double mw = double(CellSize) * Map.Width, mh = double(CellSize) * Map.Height;
  const double l = r.Left, t = r.Top, s = r.Size;
  glBegin(GL_QUADS);
  // A black frame two pixels wide around it (as strips: the software
  // renderer pays for every pixel filled twice).
  glColor3f(0, 0, 0);
  Quad(l - 2, t - 2, l + s + 2, t);
  Quad(l - 2, t + s, l + s + 2, t + s + 2);
  Quad(l - 2, t, l, t + s);
  Quad(l + s, t, l + s + 2, t + s);
  glColor3f(0.16f, 0.3f, 0.12f);
  Quad(l, t, l + s, t + s);
  // A dot per unit, a building as large as its footprint.
  const double dot = std::max(3.0, std::round(s / 64));
  for (const auto& unit : Units) {
    const TUnit& u = *unit;
    if (u.Dead) continue;
    const TWorldPoint p = WorldToMinimap(r, u.Position.x, u.Position.y, mw, mh);
    const double size = std::max(dot, std::round(s * u.Attributes.size * CellSize / mw));
    const double x0 = std::floor(p.X - size / 2), y0 = std::floor(p.Y - size / 2);
    const TSideColour c = SideColour(u.Owner, PlayerId);
    glColor3f(c.R, c.G, c.B);
    Quad(std::max(x0, l), std::max(y0, t), std::min(x0 + size, l + s), std::min(y0 + size, t + s));
  }
  glEnd();
  // The view's outline: the ground under the window's corners, cut to the map.
  const double corners[4][2] = {{0, 0},
                                {double(ViewportSize.Width), 0},
                                {double(ViewportSize.Width), double(ViewportSize.Height)},
                                {0, double(ViewportSize.Height)}};
  TWorldPoint outline[4];
  for (int i = 0; i < 4; ++i) {
    double wx, wy;
    if (!GroundUnder(corners[i][0], corners[i][1], wx, wy)) return;
    outline[i] = WorldToMinimap(r, wx, wy, mw, mh);
  }
  // Each side cut to the minimap here rather than by a scissor (a state
  // change the renderer pays for each frame).
  glColor3f(1, 1, 1);
  glBegin(GL_LINES);
  for (int i = 0; i < 4; ++i) {
    TWorldPoint a = outline[i], b = outline[(i + 1) % 4];
    if (ClipSegment(l, t, l + s, t + s, a, b)) {
      glVertex2d(a.X, a.Y);
      glVertex2d(b.X, b.Y);
    }
  }
  glEnd();
}

}  // namespace

void CaptureSceneMatrices() {
  glGetDoublev(GL_PROJECTION_MATRIX, Scene.Projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, Scene.ModelView.data());
  glGetIntegerv(GL_VIEWPORT, Scene.Viewport.data());
}

void DrawBattlefieldOverlay() {
  if (OverlayParts.Orders) {
    DrawOrderMarkers();
    DrawQueuedWaypoints();
  }
  if (OverlayParts.HealthBars) DrawHealthBars();
  if (OverlayParts.Minimap) DrawMinimap();
  glColor3f(1, 1, 1);
}
