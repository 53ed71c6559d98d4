// World layer: the game state, units and their per-frame update.
// The world's own steps: what the update (UpdateGame) runs for every unit and
// the helpers the unit files share. Only world/ and its tests include this;
// the rest of the game gives orders through FUnit.h.
#pragma once
#include <cstdint>
#include <string>

#include "world/FUnit.h"

// A log entry written from inside the world's step. A log that cannot be
// written must not stop the step half-way: copies of a shared game have to
// finish the same steps, so the failure is swallowed (the entry is lost).
void WorldLog(const std::string& message, int level);

// ---------------------------------------------------------------------------
// Orders and movement (FUnit_orders.cpp)

void TurnToNextWaypoint(TUnit& u);
void MoveStep(TUnit& u);
bool ArrivalTest(const TUnit& u, TPosition p);
void WaypointReached(TUnit& u);
// One frame of work on building t by a worker in reach: construction, or the
// repair of a finished one, at the same rate, up to its type's hit points.
void ConstructionStep(TUnit& t);
// t is a building under construction or below its type's hit points.
bool NeedsWork(const TUnit& t);

// Cells strictly between the two footprints, the larger of the two axes: 0
// when they touch, side by side or corner to corner.
int32_t FootprintGap(const TUnit& a, const TUnit& b);
// The unit's unit-targeted order reaches its target from where it stands:
// strike (footprints touching) and follow (fewer than 20 cells between) by
// FootprintGap, build by the construction step's CellDistance, cast by the
// ability's range. False for any other order.
bool TargetInReach(const TUnit& u);

const TgridPoint* NextWaypoint(const TUnit& u);
bool IsUnitTargeted(uint8_t kind);
int32_t KindReach(const TUnit& u);
double DistanceToWaypoint(const TUnit& u);

// The route request itself (FUnit_route.cpp): waypoints from u's cell to goal,
// the start excluded. zabu asks the path search; zabu-lite goes straight.
TMyQueue<TgridPoint> RequestRoute(TUnit& u, TgridPoint goal);
// Creates the path search for the world's grid (zabu only; nothing in zabu-lite).
void CreatePathSearch(int32_t width, int32_t height);

// ---------------------------------------------------------------------------
// Combat and regeneration (FUnit_combat.cpp)

void AttackStep(TUnit& u);
// One blow at the order's target once the interval has passed; a struck unit
// that is idle, not a building and able to reach its attacker starts an
// attack on it.
void Strike(TUnit& u);
void Regenerate(TUnit& u);

// ---------------------------------------------------------------------------
// Timed effects (FUnit_abilities.cpp)

// Ends at most one due effect of u.
void ExpireEffects(TUnit& u);
