// World layer: the game state, units and their per-frame update.
// Orders, routes, turning and movement, construction.
#include <cmath>
#include <numbers>

#include "base/FBuild.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"
#include "map/Fmap.h"

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double TurnRate = 0.1;  // radians per frame

// ArrivalTest with the heading's cosine and sine already at hand.
bool Arrived(const TUnit& u, TPosition p, double cosH, double sinH) {
  const TgridPoint* w = NextWaypoint(u);
  if (!w) return true;
  const double r = (KindReach(u) + HalfSizes(u)) * 16;
  const double dx = (16.0 * w->x + 8) - p.x;
  const double dy = (16.0 * w->y + 8) - p.y;
  // On a heading along an axis (the other component is a rounding residue,
  // under 1e-15; any other heading has one above 1e-3), moving never changes
  // the offset across it. A unit standing a little more than r across (half a
  // world unit off its cell's centre, or aimed from the cell it just left)
  // would never arrive and would walk off the grid: that axis is not tested.
  constexpr double Axis = 1e-9;
  const bool alongX = std::fabs(cosH) < Axis || (cosH > 0 ? dx <= r : dx >= -r);
  const bool alongY = std::fabs(sinH) < Axis || (sinH > 0 ? dy <= r : dy >= -r);
  return alongX && alongY;
}

// The cell and u's footprint at it lie inside the grid.
bool OnGrid(const TUnit& u, TgridPoint c) {
  const int32_t s = u.Attributes.size, h = s / 2;
  return Map.Inside(c.x, c.y) && (s <= 0 || (Map.Inside(c.x - h, c.y - h) && Map.Inside(c.x - h + s - 1, c.y - h + s - 1)));
}
}  // namespace

bool IsUnitTargeted(uint8_t kind) { return kind >= OrderFollow && kind <= OrderCast; }

const TgridPoint* NextWaypoint(const TUnit& u) { return u.Path.Peek(); }

int32_t KindReach(const TUnit& u) {
  switch (u.CurrentOrder.Kind) {
    case OrderFollow: return 20;
    case OrderAttack:
    case OrderBuild: return 1;
    case OrderCast: return u.CurrentOrder.Ability ? u.CurrentOrder.Ability->range : 0;
    default: return 0;
  }
}

double HalfSizes(const TUnit& u) {
  double h = u.Attributes.size / 2.0;
  if (IsUnitTargeted(u.CurrentOrder.Kind) && u.CurrentOrder.Target)
    h += u.CurrentOrder.Target->Attributes.size / 2;
  return h;
}

double DistanceToWaypoint(const TUnit& u) {
  const TgridPoint* w = NextWaypoint(u);
  if (!w) return 0;
  const double dx = double(u.Cell.x) - w->x, dy = double(u.Cell.y) - w->y;
  return std::sqrt(dx * dx + dy * dy);
}

void SetOrder(TUnit& u, const Order& o) {
  if (o.Kind == OrderUnused2) return;
  u.Orders.Clear();
  u.Orders.Push(o);
  NextOrder(u);
}

void QueueOrder(TUnit& u, const Order& o) {
  if (!u.Orders.Push(o)) SetWarning("Can't memorize a new order");
}

void Stop(TUnit& u) { SetOrder(u, Order{}); }

void NextOrder(TUnit& u) {
  for (;;) {
    std::optional<Order> o = u.Orders.Pop();
    if (!o) {
      Stop(u);
      return;
    }
    // A queued order whose target has died since it was given: take the next.
    if (IsUnitTargeted(o->Kind) && (!o->Target || o->Target->Dead)) continue;
    u.CurrentOrder = *o;
    if (o->Kind == OrderNone)
      u.Moving = false;
    else if (IsUnitTargeted(o->Kind))
      ComputePath(u, o->Target->Cell);
    else
      ComputePath(u, o->Cell);
    return;
  }
}

void ComputePath(TUnit& u, TgridPoint goal) {
  u.Path.Clear();
  TMyQueue<TgridPoint> route = RequestRoute(u, goal);
  while (std::optional<TgridPoint> p = route.Pop()) {
    if constexpr (!LiteBuild) WriteLog("path : " + PointToStr(*p), 0);
    u.Path.Push(*p);
  }
  if constexpr (!LiteBuild) WriteLog("end path", 0);
  u.Moving = true;
  TurnToNextWaypoint(u);
}

void TurnToNextWaypoint(TUnit& u) {
  const TgridPoint* w = NextWaypoint(u);
  if (!w || SamePoint(*w, u.Cell)) return;
  // A zero divisor gives an infinite quotient and +-pi/2.
  double t = std::atan(double(w->y - u.Cell.y) / double(w->x - u.Cell.x));
  if (w->x < u.Cell.x) t += Pi;
  if constexpr (LiteBuild) {
    // zabu-lite turns at once and leaves the angle as it comes.
    u.Heading = u.TargetHeading = t;
    return;
  }
  if (t < 0) t += 2 * Pi;
  u.TargetHeading = t;
  const double d = u.Heading - u.TargetHeading;
  if (d >= Pi)
    u.TurnNegative = false;
  else if (d > 0)
    u.TurnNegative = true;
  else if (u.Heading >= Pi / 2)
    u.TurnNegative = false;
  else if (u.TargetHeading > 3 * Pi / 2)
    u.TurnNegative = true;
  else
    u.TurnNegative = false;
}

void MoveStep(TUnit& u) {
  const double step = u.Speed * 0.02 * FrameClock.FrameTime;  // world units this frame
  if constexpr (!LiteBuild) {
    const double d = u.Heading - u.TargetHeading;
    if (std::sqrt(2 * d * d) > 0.2) {
      // Turning: slide along the target heading; the cell and grid stay.
      u.Heading += u.TurnNegative ? -TurnRate : TurnRate;
      if (u.Heading < 0) u.Heading += 2 * Pi;
      if (u.Heading > 2 * Pi) u.Heading -= 2 * Pi;
      u.Position.x += std::cos(u.TargetHeading) * step;
      u.Position.y += std::sin(u.TargetHeading) * step;
      return;
    }
  }
  u.Heading = u.TargetHeading;
  if (FrameClock.FrameTime <= 0 || !u.Moving) return;
  const TgridPoint old = u.Cell;
  const double cosH = std::cos(u.Heading), sinH = std::sin(u.Heading);
  const TPosition p{u.Position.x + cosH * step, u.Position.y + sinH * step};
  const TgridPoint cell{static_cast<int32_t>(std::nearbyint(p.x)) / CellSize,
                        static_cast<int32_t>(std::nearbyint(p.y)) / CellSize};
  const bool arrived = Arrived(u, p, cosH, sinH);
  if (arrived && IsUnitTargeted(u.CurrentOrder.Kind)) return;
  if (!OnGrid(u, cell)) {
    // Routes keep clear of the border, so a step off the grid has carried the
    // unit past its waypoint on a heading that misses it. Back to the centre
    // of its own cell: a move order is done with that waypoint, a unit-targeted
    // one aims at it again from there.
    u.Position = {u.Cell.x * 16.0 + 8, u.Cell.y * 16.0 + 8};
    if (IsUnitTargeted(u.CurrentOrder.Kind))
      TurnToNextWaypoint(u);
    else
      WaypointReached(u);
    return;
  }
  if (arrived) {
    WaypointReached(u);  // a route it computes starts from the old cell
    Vacate(u, old.x, old.y);
    u.Cell = cell;
    u.Position = {cell.x * 16.0 + 8, cell.y * 16.0 + 8};
    Occupy(u, cell.x, cell.y);
    // The next leg was aimed from the old cell, which a turn's slide can leave
    // cells behind: aimed from there it can point away from the waypoint on
    // one axis, pass it at once on that axis and walk on along it. Aim it
    // from the cell the unit stands on now.
    TurnToNextWaypoint(u);
  } else if (CanStandAt(u, cell.x, cell.y)) {
    Vacate(u, old.x, old.y);
    u.Position = p;
    u.Cell = cell;
    Occupy(u, cell.x, cell.y);
  }
  // Otherwise the way is blocked; try again next frame.
}

// Within reach of the next waypoint, or past it, on both axes in the
// direction of the heading.
bool ArrivalTest(const TUnit& u, TPosition p) { return Arrived(u, p, std::cos(u.Heading), std::sin(u.Heading)); }

void WaypointReached(TUnit& u) {
  u.Path.Pop();
  if (u.Path.IsEmpty())
    NextOrder(u);
  else
    TurnToNextWaypoint(u);
}

void ConstructionStep(TUnit& t) {
  if (!t.Attributes.isbuilding) return;
  t.HP += (FrameClock.FrameTime / 1000.0 / t.Attributes.buildingtime) * t.MaxHP;
  if (t.HP >= t.Attributes.hp) {
    t.HP = t.Attributes.hp;
    t.UnderConstruction = false;
  }
}
