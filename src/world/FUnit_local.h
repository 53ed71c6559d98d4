// World layer: the game state, units and their per-frame update.
// The world's own steps: what the update (UpdateGame) runs for every unit and
// the helpers the unit files share. Only world/ and its tests include this;
// the rest of the game gives orders through FUnit.h.
#pragma once
#include <cstdint>

#include "world/FUnit.h"

// ---------------------------------------------------------------------------
// Orders and movement (FUnit_orders.cpp)

void TurnToNextWaypoint(TUnit& u);
void MoveStep(TUnit& u);
bool ArrivalTest(const TUnit& u, TPosition p);
void WaypointReached(TUnit& u);
// One frame of work on building t by a worker in reach.
void ConstructionStep(TUnit& t);

const TgridPoint* NextWaypoint(const TUnit& u);
bool IsUnitTargeted(uint8_t kind);
int32_t KindReach(const TUnit& u);
double HalfSizes(const TUnit& u);
double DistanceToWaypoint(const TUnit& u);

// The route request itself (FUnit_route.cpp): waypoints from u's cell to goal,
// the start excluded. zabu asks the path search; zabu-lite goes straight.
TMyQueue<TgridPoint> RequestRoute(TUnit& u, TgridPoint goal);
// Creates the path search for the world's grid (zabu only; nothing in zabu-lite).
void CreatePathSearch(int32_t width, int32_t height);

// ---------------------------------------------------------------------------
// Combat and regeneration (FUnit_combat.cpp)

void AttackStep(TUnit& u);
void Strike(TUnit& u);
void Regenerate(TUnit& u);

// ---------------------------------------------------------------------------
// Timed effects (FUnit_abilities.cpp)

// Ends at most one due effect of u.
void ExpireEffects(TUnit& u);
