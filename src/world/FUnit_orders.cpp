// World layer: the game state, units and their per-frame update.
// Orders, routes, turning and movement, construction.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/FBuild.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"
#include "world/FWorldMath.h"

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double TurnRate = 0.1;  // radians per frame
// A zabu unit whose way has been blocked this long asks for a new route.
constexpr int64_t RerouteDelay = 1000;  // ms

// ArrivalTest with the direction of travel's cosine and sine at hand. A move
// order's last waypoint is reached within the unit's own half size. Every
// other waypoint is reached at its centre: the route's turning points were
// found for the unit's footprint, and a big unit turning half its size early
// cuts the corner into what the route goes round. A unit-targeted order stops
// where its action reaches the target (TargetInReach), not at a waypoint.
bool Arrived(const TUnit& u, TPosition p, double cosH, double sinH) {
  const TgridPoint* w = NextWaypoint(u);
  if (!w) return true;
  const bool moveEnd = u.CurrentOrder.Kind == OrderMove && u.Path.Count() == 1;
  const double r = moveEnd ? u.Attributes.size / 2.0 * 16 : 0;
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

// The position p lies on the map and the cell c, with u's footprint at it,
// inside the grid.
bool OnGrid(const TUnit& u, TPosition p, TgridPoint c) {
  const int32_t s = u.Attributes.size, h = s / 2;
  return p.x >= 0 && p.y >= 0 && Map.Inside(c.x, c.y) &&
         (s <= 0 || (Map.Inside(c.x - h, c.y - h) && Map.Inside(c.x - h + s - 1, c.y - h + s - 1)));
}

// Direction of a cell seen from another, in [0, 2pi) (zabu-lite: as the
// arctangent comes, plus pi toward lower x).
double Bearing(TgridPoint from, TgridPoint to) {
  // A zero divisor gives an infinite quotient and +-pi/2.
  double t = WorldAtan(double(to.y - from.y) / double(to.x - from.x));
  if (to.x < from.x) t += Pi;
  if (!LiteBuild && t < 0) t += 2 * Pi;
  return t;
}

// Which way a heading turns toward target: decreasing (true) or increasing.
bool TurnsNegative(double heading, double target) {
  const double d = heading - target;
  if (d >= Pi) return false;
  if (d > 0) return true;
  if (heading >= Pi / 2) return false;
  return target > 3 * Pi / 2;
}

// One frame of turning toward target: 0.1 radian, or the snap home once
// within about 0.14 of it. The direction is taken afresh each frame, which
// for a fixed target is the direction the turn began with.
void TurnToward(TUnit& u, double target) {
  if constexpr (LiteBuild) {
    u.Heading = target;  // zabu-lite turns at once
    return;
  }
  const double d = u.Heading - target;
  if (std::sqrt(2 * d * d) <= 0.2) {
    u.Heading = target;
    return;
  }
  u.TurnNegative = TurnsNegative(u.Heading, target);
  u.Heading += u.TurnNegative ? -TurnRate : TurnRate;
  if (u.Heading < 0) u.Heading += 2 * Pi;
  if (u.Heading > 2 * Pi) u.Heading -= 2 * Pi;
}

// The footprint of size s at cell c along one axis.
int32_t SpanLow(int32_t c, int32_t s) { return s <= 0 ? c : c - s / 2; }
int32_t SpanHigh(int32_t c, int32_t s) { return s <= 0 ? c : c - s / 2 + s - 1; }
int32_t AxisGap(int32_t a, int32_t sa, int32_t b, int32_t sb) {
  return std::max({0, SpanLow(b, sb) - SpanHigh(a, sa) - 1, SpanLow(a, sa) - SpanHigh(b, sb) - 1});
}

// The way ahead is blocked by another unit. A unit-targeted order waits for
// its periodic route refresh (UpdateGame). A move in zabu asks for a new route
// once it has waited RerouteDelay (the blocker may stand for good, or wait on
// this unit); zabu-lite has no other way round: it waits, but a move whose
// goal another unit holds ends where the unit stands.
void Blocked(TUnit& u) {
  const int64_t now = WorldClock->Now;
  if (u.BlockedSince < 0) u.BlockedSince = now;
  if (u.CurrentOrder.Kind != OrderMove) return;
  if constexpr (LiteBuild) {
    if (u.Path.IsEmpty()) return;
    const TgridPoint goal = u.Path.At(u.Path.Count() - 1);
    if (CanStandAt(u, goal.x, goal.y)) return;
    u.Path.Clear();
    NextOrder(u);
  } else {
    if (now - u.BlockedSince >= RerouteDelay) ComputePath(u, u.CurrentOrder.Cell);
  }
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
    if constexpr (!LiteBuild) WorldLog("path : " + PointToStr(*p), 0);
    u.Path.Push(*p);
  }
  if constexpr (!LiteBuild) WorldLog("end path", 0);
  u.BlockedSince = -1;
  u.Moving = true;
  TurnToNextWaypoint(u);
}

void TurnToNextWaypoint(TUnit& u) {
  const TgridPoint* w = NextWaypoint(u);
  if (!w || SamePoint(*w, u.Cell)) return;
  u.TargetHeading = Bearing(u.Cell, *w);
  if constexpr (LiteBuild) {
    u.Heading = u.TargetHeading;  // zabu-lite turns at once
    return;
  }
  u.TurnNegative = TurnsNegative(u.Heading, u.TargetHeading);
}

int32_t FootprintGap(const TUnit& a, const TUnit& b) {
  const int32_t sa = a.Attributes.size, sb = b.Attributes.size;
  return std::max(AxisGap(a.Cell.x, sa, b.Cell.x, sb), AxisGap(a.Cell.y, sa, b.Cell.y, sb));
}

bool TargetInReach(const TUnit& u) {
  const TUnit* t = u.CurrentOrder.Target;
  if (!IsUnitTargeted(u.CurrentOrder.Kind) || !t) return false;
  switch (u.CurrentOrder.Kind) {
    case OrderBuild: return CellDistance(u, *t) <= t->Attributes.size + 1;  // the construction step's reach
    case OrderCast: return CellDistance(*t, u) <= KindReach(u);             // the cast's range check
    default: return FootprintGap(u, *t) < KindReach(u);  // follow, attack: cells between the footprints
  }
}

void MoveStep(TUnit& u) {
  if (IsUnitTargeted(u.CurrentOrder.Kind)) {
    // At work: no step, the unit turns to face its target. Short of it with
    // the route used up: it waits for the route the update asks for.
    if (const TUnit* t = u.CurrentOrder.Target; t && TargetInReach(u)) {
      if (!SamePoint(t->Cell, u.Cell)) TurnToward(u, Bearing(u.Cell, t->Cell));
      return;
    }
    if (u.Path.IsEmpty()) {
      TurnToward(u, u.TargetHeading);
      return;
    }
  }
  // The unit turns toward its heading at a fixed rate while it walks: the
  // step goes along the target heading, through the grid like any other step,
  // so the unit never leaves its cell behind and is blocked while it turns.
  TurnToward(u, u.TargetHeading);
  if (WorldClock->FrameTime <= 0 || !u.Moving) return;
  const double step = u.Speed * 0.02 * WorldClock->FrameTime;  // world units this frame
  const TgridPoint old = u.Cell;
  const double cosH = WorldCos(u.TargetHeading), sinH = WorldSin(u.TargetHeading);
  const TPosition p{u.Position.x + cosH * step, u.Position.y + sinH * step};
  const TgridPoint cell{static_cast<int32_t>(std::nearbyint(p.x)) / CellSize,
                        static_cast<int32_t>(std::nearbyint(p.y)) / CellSize};
  const bool arrived = Arrived(u, p, cosH, sinH);
  if (!OnGrid(u, p, cell)) {
    // Routes keep clear of the border, so a step off the grid has carried the
    // unit past its waypoint on a heading that misses it. Back to the centre
    // of its own cell, done with that waypoint.
    u.Position = {u.Cell.x * 16.0 + 8, u.Cell.y * 16.0 + 8};
    WaypointReached(u);
    return;
  }
  if (arrived) {
    WaypointReached(u);  // a route it computes starts from the old cell
    // The unit settles on the centre of the cell it reached, or of its own
    // when another unit holds that one.
    const TgridPoint to = SamePoint(cell, old) || CanStandAt(u, cell.x, cell.y) ? cell : old;
    Vacate(u, old.x, old.y);
    u.Cell = to;
    u.Position = {to.x * 16.0 + 8, to.y * 16.0 + 8};
    Occupy(u, to.x, to.y);
    // The next leg was aimed from the old cell, which a turn can leave behind:
    // aimed from there it can point away from the waypoint on one axis, pass
    // it at once on that axis and walk on along it. Aim it from here.
    TurnToNextWaypoint(u);
  } else if (CanStandAt(u, cell.x, cell.y)) {
    Vacate(u, old.x, old.y);
    u.Position = p;
    u.Cell = cell;
    Occupy(u, cell.x, cell.y);
    u.BlockedSince = -1;
  } else {
    Blocked(u);
  }
}

// Within reach of the next waypoint, or past it, on both axes in the
// direction of travel.
bool ArrivalTest(const TUnit& u, TPosition p) {
  return Arrived(u, p, WorldCos(u.TargetHeading), WorldSin(u.TargetHeading));
}

void WaypointReached(TUnit& u) {
  u.Path.Pop();
  if (!u.Path.IsEmpty())
    TurnToNextWaypoint(u);
  else if (!IsUnitTargeted(u.CurrentOrder.Kind))
    NextOrder(u);
  // A unit-targeted order goes on where its route ends: it stops only in
  // reach of its target, and follows it there (UpdateGame asks for the route).
}

bool NeedsWork(const TUnit& t) { return t.Attributes.isbuilding && (t.UnderConstruction || t.HP < t.Attributes.hp); }

void ConstructionStep(TUnit& t) {
  if (!t.Attributes.isbuilding) return;
  t.HP += (WorldClock->FrameTime / 1000.0 / t.Attributes.buildingtime) * t.MaxHP;
  if (t.HP >= t.Attributes.hp) {
    t.HP = t.Attributes.hp;
    t.UnderConstruction = false;
  }
}
