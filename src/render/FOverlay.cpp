// Render layer: camera, terrain, models, the scene frame and the pointer.
// The battlefield overlay's decisions: side colours, which bars, markers and
// waypoints, the minimap's place and its mapping.
#include "render/FOverlay.h"

#include <algorithm>

#include "display/FResolution.h"
#include "map/Fmap.h"
#include "render/FView.h"
#include "world/FUnit.h"

// Makes the overlay's decisions without drawing: side colours, health bars, order markers,
// waypoints and the minimap's geometry. Markers wait in OrderMarkers, oldest first, from
// AddOrderMarker until ExpireOrderMarkers drops them, and shrink by OrderMarkerScale meanwhile.
// The pointer tests take their rectangle from MinimapRect and the current window size, and
// MinimapPress turns a hit into a new camera centre.
const TSideColour SidePalette[SideColourCount] = {
    {1.0f, 0.0f, 0.0f},     // red: the team-colour texture (255, 3, 3) under the colour (1, 0, 0)
    {0.0f, 0.26f, 1.0f},    // blue
    {0.11f, 0.9f, 0.73f},   // teal
    {1.0f, 0.99f, 0.0f},    // yellow
    {0.9f, 0.36f, 0.69f},   // pink
    {0.13f, 0.75f, 0.0f},   // green
    {0.58f, 0.59f, 0.59f},  // grey
    {1.0f, 0.54f, 0.055f},  // orange: the wild side's
};

namespace {

int OwnEntry(int32_t owner) {
  // Owner 1 gets entry 0, owner 8 entry 7, owner 9 entry 0 again. Owner 0 gives -1, which wraps to
  // 7. The subtraction is done in 64 bits so the smallest owner cannot overflow.
  const int64_t k = (static_cast<int64_t>(owner) - 1) % SideColourCount;
  return static_cast<int>(k < 0 ? k + SideColourCount : k);
}

}  // namespace

int SideColourIndex(int32_t owner, int32_t localPlayer) {
  if (owner == localPlayer) return 0;
  const int own = OwnEntry(owner);
  // Entry 0 is taken by the local side, so the owner it would belong to gets the local side's
  // usual entry in exchange. With local player 3, owner 1 gets entry 2 and owner 2 keeps entry 1.
  return own == 0 ? OwnEntry(localPlayer) : own;
}

TSideColour SideColour(int32_t owner, int32_t localPlayer) { return SidePalette[SideColourIndex(owner, localPlayer)]; }

// ---------------------------------------------------------------------------

bool ShowsHealthBar(const TUnit& u, bool altHeld) {
  if (u.Dead) return false;
  return altHeld || u.Selected || u.HP < u.MaxHP;
}

double HealthFraction(const TUnit& u) {
  if (u.MaxHP <= 0) return 0;
  return std::clamp(u.HP / u.MaxHP, 0.0, 1.0);
}

// Scales below 4 count as 4 so that small units keep a readable bar: a modelscale of 2 gives a
// width of 10, not 5.
double HealthBarWorldWidth(const TUnit& u) { return 2.5 * std::max(u.Attributes.modelscale, 4); }
double HealthBarWorldHeight(const TUnit& u) { return 3.5 * std::max(u.Attributes.modelscale, 4); }

// ---------------------------------------------------------------------------

TOverlayParts OverlayParts;

std::vector<TOrderMarker> OrderMarkers;

void AddOrderMarker(double x, double y, bool attack, int64_t now) {
  // When the list is full the oldest marker makes room, so the newest order is always shown.
  if (OrderMarkers.size() >= MaxOrderMarkers) OrderMarkers.erase(OrderMarkers.begin());
  OrderMarkers.push_back({x, y, now, attack});
}

void ExpireOrderMarkers(int64_t now) {
  // A marker goes at exactly its lifetime, the moment its scale reaches 0.
  std::erase_if(OrderMarkers, [now](const TOrderMarker& m) { return now - m.Time >= OrderMarkerLifetime; });
}

double OrderMarkerScale(const TOrderMarker& m, int64_t now) {
  const double age = static_cast<double>(now - m.Time) / OrderMarkerLifetime;
  return std::clamp(1.0 - age, 0.0, 1.0);
}

namespace {

// Follow, attack, build and cast name a unit; the others a cell.
bool IsUnitTargetedOrder(uint8_t kind) { return kind >= OrderFollow && kind <= OrderCast; }

// A unit-targeted order must have a target here; OrderPoints asks Leads first. Other orders lead
// to the centre of their cell.
TWorldPoint PointOf(const Order& o) {
  if (IsUnitTargetedOrder(o.Kind)) return {o.Target->Position.x, o.Target->Position.y};
  return {CellSize * o.Cell.x + CellSize / 2.0, CellSize * o.Cell.y + CellSize / 2.0};
}

bool Leads(const Order& o) {
  if (o.Kind == OrderNone || o.Kind == OrderUnused2) return false;
  return !IsUnitTargetedOrder(o.Kind) || (o.Target && !o.Target->Dead);
}

}  // namespace

std::vector<TWorldPoint> OrderPoints(const TUnit& u) {
  std::vector<TWorldPoint> points;
  if (Leads(u.CurrentOrder)) points.push_back(PointOf(u.CurrentOrder));
  // The current order comes first and the queued ones follow in their order, so the points form
  // the unit's route.
  for (int32_t i = 0; i < u.Orders.Count(); ++i)
    if (Leads(u.Orders.At(i))) points.push_back(PointOf(u.Orders.At(i)));
  return points;
}

// ---------------------------------------------------------------------------

TMinimapRect MinimapRect(int32_t width, int32_t height) {
  const double sx = width / 1600.0, sy = height / 1200.0;
  // The smaller scale keeps the map square. A 1920 x 1080 window gives scales 1.2 and 0.9, so Size
  // is 270, Left 1920 - 14 - 270 = 1636 and Top 1080 - 10 - 270 = 800.
  const double unit = std::min(sx, sy);
  TMinimapRect r;
  r.Size = static_cast<int32_t>(300 * unit);
  r.Left = width - static_cast<int32_t>(12 * sx) - r.Size;
  r.Top = height - static_cast<int32_t>(12 * sy) - r.Size;
  return r;
}

bool InMinimap(const TMinimapRect& r, double x, double y) {
  // The right and bottom edges lie outside. An empty rectangle contains nothing, which keeps
  // MinimapPress from dividing by a zero Size.
  return r.Size > 0 && x >= r.Left && y >= r.Top && x < r.Left + r.Size && y < r.Top + r.Size;
}

TWorldPoint MinimapToWorld(const TMinimapRect& r, double x, double y, double mapWidth, double mapHeight) {
  // World y grows upward and screen y downward, so the top edge maps to mapHeight. WorldToMinimap
  // is the inverse and needs map sizes other than zero.
  return {(x - r.Left) / r.Size * mapWidth, (1 - (y - r.Top) / r.Size) * mapHeight};
}

TWorldPoint WorldToMinimap(const TMinimapRect& r, double wx, double wy, double mapWidth, double mapHeight) {
  return {r.Left + wx / mapWidth * r.Size, r.Top + (1 - wy / mapHeight) * r.Size};
}

bool OverMinimap(double x, double y) { return InMinimap(MinimapRect(ViewportSize.Width, ViewportSize.Height), x, y); }

bool MinimapPress(double x, double y) {
  const TMinimapRect r = MinimapRect(ViewportSize.Width, ViewportSize.Height);
  if (!InMinimap(r, x, y) || Map.Width <= 0 || Map.Height <= 0) return false;
  const TWorldPoint p = MinimapToWorld(r, x, y, double(CellSize) * Map.Width, double(CellSize) * Map.Height);
  Camera.CenterX = p.X;
  Camera.CenterY = p.Y;
  // Clamped only after both coordinates are set; the result true tells the caller that the press
  // moved the camera.
  ClampCamera();
  return true;
}
