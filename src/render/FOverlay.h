// Render layer: camera, terrain, models, the scene frame and the pointer.
// The battlefield at a glance: what the picture adds over the units and under
// the interface so that a fight reads without clicking. Side colours, health
// bars, order markers and queued waypoints, the minimap. The decisions live
// here (headless, tested without a window); the drawing in FOverlayGL.cpp,
// called by DrawOverlay before the selection box and the interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TUnit;

// ---------------------------------------------------------------------------
// Side colours

struct TSideColour {
  float R = 1, G = 1, B = 1;
};
inline constexpr int SideColourCount = 8;

// The palette, 0..1 per channel. Entry 0 is the red of the team-colour
// texture as the model drawing has always shown it.
extern const TSideColour SidePalette[SideColourCount];

// The palette entry a side is shown in on this copy: the local player's side
// always takes entry 0; every other side keeps its own entry ((owner - 1) mod
// 8: player 1 red, player 2 blue ..., the wild side 0 the last), except the
// side whose own entry is 0, which takes the local player's own entry. Among
// eight consecutive side numbers that hold the local player's, no two sides
// share a colour.
int SideColourIndex(int32_t owner, int32_t localPlayer);
TSideColour SideColour(int32_t owner, int32_t localPlayer);

// ---------------------------------------------------------------------------
// Health bars

// A bar over every unit that is damaged (below its MaxHP) or selected, and
// over every unit while Alt is held; never over a dead unit.
bool ShowsHealthBar(const TUnit& u, bool altHeld);
// The bar's filled share, HP / MaxHP within [0, 1] (0 for a MaxHP of 0).
double HealthFraction(const TUnit& u);
// The bar's width and height above the ground in world units, from the
// unit's "modelscale" (its circle's size), so the bar scales with the view;
// a creature's (modelscale 6) is 15 units, narrower than a cell, so the bars
// of two creatures side by side do not overlap.
double HealthBarWorldWidth(const TUnit& u);
double HealthBarWorldHeight(const TUnit& u);

// ---------------------------------------------------------------------------
// Order markers and queued waypoints

struct TOrderMarker {
  double X = 0, Y = 0;  // world units, on the ground
  int64_t Time = 0;     // FrameClock.Now when the order was given
  bool Attack = false;  // on an enemy (red) or to a point (green)
};
inline constexpr int64_t OrderMarkerLifetime = 900;  // ms
inline constexpr size_t MaxOrderMarkers = 32;        // the oldest goes first

// The markers still shown; purely a picture, never read by the world.
extern std::vector<TOrderMarker> OrderMarkers;
void AddOrderMarker(double x, double y, bool attack, int64_t now);
// Drops the markers older than their lifetime.
void ExpireOrderMarkers(int64_t now);
// The marker's size, 1 when given and falling to 0 at the end of its life.
double OrderMarkerScale(const TOrderMarker& m, int64_t now);

struct TWorldPoint {
  double X = 0, Y = 0;
};
// Where the unit's orders lead, in the order it will go: the current order's
// point, then each queued order's (a cell's centre, or the target unit where
// it stands now). Empty for an idle unit.
std::vector<TWorldPoint> OrderPoints(const TUnit& u);

// ---------------------------------------------------------------------------
// The minimap

// Pixels of the window, y downward.
struct TMinimapRect {
  int32_t Left = 0, Top = 0, Size = 0;
};
// The bottom-right corner of a window of this size: 300 interface units of
// 1600 x 1200, square, 12 units from both edges.
TMinimapRect MinimapRect(int32_t width, int32_t height);
bool InMinimap(const TMinimapRect& r, double x, double y);
// The world point under a minimap pixel and back, for a map of mapWidth x
// mapHeight world units (world y grows up the minimap).
TWorldPoint MinimapToWorld(const TMinimapRect& r, double x, double y, double mapWidth, double mapHeight);
TWorldPoint WorldToMinimap(const TMinimapRect& r, double wx, double wy, double mapWidth, double mapHeight);

// Pixel (x, y) of the window lies on the minimap (the window's size is
// ViewportSize's).
bool OverMinimap(double x, double y);
// A left press at pixel (x, y): on the minimap it centres the view on the
// point under it and is taken (true); the battlefield never sees it.
bool MinimapPress(double x, double y);

// Which of the additions the overlay draws: all of them; the frame benchmark
// switches them one by one to measure each.
struct TOverlayParts {
  bool HealthBars = true;
  bool Orders = true;  // order markers, and the queued waypoints while Shift is held
  bool Minimap = true;
};
extern TOverlayParts OverlayParts;

// ---- OpenGL (FOverlayGL.cpp); the context must be current ----------------

// Keeps the camera as SetupView left it (the projection and model-view
// matrices and the viewport), for placing world points on the overlay; the
// overlay calls it before it replaces the projection.
void CaptureSceneMatrices();
// Order markers, queued waypoints, health bars and the minimap (as
// OverlayParts says), in the overlay's pixel projection with depth testing
// and texturing off; leaves the colour white.
void DrawBattlefieldOverlay();
