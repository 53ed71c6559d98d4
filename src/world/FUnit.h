// World layer: the game state, units and their per-frame update.
// Units, their types and abilities: the unit record, orders and movement,
// combat, regeneration and death, abilities and timed effects.
//
// Index of the implementation files:
//   FUnit.cpp            unit creation
//   FUnit_orders.cpp     orders, routes, turning and movement, construction
//   FUnit_route.cpp      the route request (path search, or a straight line in zabu-lite)
//   FUnit_combat.cpp     strikes, damage and death, regeneration
//   FUnit_abilities.cpp  casting and timed effects
//   FUnit_local.h        the steps of the update, shared by these files and their tests
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/FBuild.h"
#include "map/Fmap.h"
#include "pathfinding/myQueue.h"
#include "pathfinding/point.h"

struct TAbility;

// One unit type, read from "Data/units.xml". Fields keep the data's names.
// The numbers come first: units copy this record and read size every frame.
struct TUnitAttributes {
  int32_t size = 0;     // footprint edge in cells
  int32_t hp = 0;       // hit points; healing and construction stop here
  int32_t hpregen = 0;  // per second
  int32_t mp = 0;
  int32_t mpregen = 0;  // per second
  int32_t atk_speed = 0;
  int32_t defense = 0;
  int32_t damage = 0;        // per strike
  int32_t speed = 0;         // 0.02 world units per ms per point
  int32_t buildingtime = 0;  // seconds of work
  int32_t id = 0;
  int32_t modelscale = 0;  // tenths
  uint8_t type = 3;        // 0 Hero, 1 Infantry, 2 Ranged, 3 other; nothing acts on it
  bool isbuilding = false;
  bool repairer = false;
  std::string name;                               // type name; "building" entries refer to types by it
  std::string model;                              // model file name, e.g. "zergling.mdx"
  std::vector<const TUnitAttributes*> buildings;  // entries of UnitTypes
  std::vector<const TAbility*> spells;            // entries of Abilities
};

// One ability, read from "Data/abilities.xml"; owned by Abilities.
struct TAbility {
  std::string name;      // also tells running effects apart
  std::string target;    // "Ennemy", "Friendly", "Self", anything else: any unit
  int32_t range = 0;     // cells
  int32_t duration = 0;  // seconds; 0 or less: permanent
  int32_t cost = 0;      // mana
  int32_t id = 0;
  int32_t hp = 0;       // added to MaxHP
  int32_t attack = 0;   // added to Damage
  int32_t defense = 0;  // added to Defense
  int32_t damage = 0;   // taken once, at casting
  int32_t speed = 0;    // added to Speed
};

// A running timed effect on a unit.
struct TTimerEffect {
  double Expiry = 0;                  // Now (ms) at which it ends
  const TAbility* Ability = nullptr;  // what to take back
};

// Order kinds.
enum : uint8_t {
  OrderNone = 0,
  OrderMove = 1,
  OrderUnused2 = 2,  // SetOrder ignores it
  OrderUnused3 = 3,
  OrderFollow = 4,
  OrderAttack = 5,
  OrderBuild = 6,
  OrderCast = 7,
};

struct TUnit;

struct Order {
  const TAbility* Ability = nullptr;  // kind 7 only
  uint8_t Kind = OrderNone;
  TgridPoint Cell{};        // kinds 1 to 3
  TUnit* Target = nullptr;  // kinds 4 to 7. Refers only: cleared when the
                            // target dies, so it never outlives its unit.
};

struct TPosition {
  double x = 0;
  double y = 0;
};

// A unit or building. Owned by Units; everything else refers to it.
struct TUnit {
  // TUnit.Create: builds the object only (CreateUnit puts it into the world).
  // position in world units; the unit stands at the centre of its cell.
  TUnit(int32_t x, int32_t y, const TUnitAttributes& a, int32_t owner);

  // What the game update reads and writes every frame comes first, so a unit's
  // working set spans few cache lines; the rest follows.
  Order CurrentOrder{};      // the order being carried out
  TgridPoint Cell{};         // the centre of the footprint
  TPosition Position{};      // world units
  double Heading = 0;        // radians, [0, 2pi)
  double TargetHeading = 0;  // radians, toward the next waypoint
  double HP = 0;
  double MP = 0;
  int32_t Speed = 0;
  int32_t MaxHP = 0;
  int32_t MaxMP = 0;
  int32_t HPRegen = 0;
  int32_t MPRegen = 0;
  int32_t Damage = 0;
  bool Moving = false;
  bool Dead = false;
  bool UnderConstruction = false;
  bool TurnNegative = false;  // while turning, Heading decreases
  bool Selected = false;
  int64_t LastPathTime = 0;         // ms
  int64_t LastStrikeTime = 0;       // ms
  int64_t BlockedSince = -1;        // Now (ms) since the way ahead has been blocked; -1 while it is not
  TMyQueue<TgridPoint> Path{5000};  // waypoints, oldest first
  std::vector<TTimerEffect> Effects;
#if ZABU_LITE
  const TUnitAttributes& Attributes;  // the type itself, in UnitTypes
#else
  TUnitAttributes Attributes;  // the unit's own copy of its type
#endif
  int32_t Owner = 0;  // equal Owner: friends
  int32_t Id = 0;
  int32_t TargetIndex = -1;
  int32_t AttackSpeed = 0;
  int32_t Defense = 0;
  TMyQueue<Order> Orders{20};
  std::string Label;  // type name, a blank, creation time "hh:mm:ss:zzz"
  std::string Model;
};

// ---------------------------------------------------------------------------
// A unit on the map grid: the grid's footprint operations with the unit's own
// size (Fmap.h)

// Marks the unit's cell and footprint at (x, y) as covered by it; raises
// "Range check error" (changing nothing) when the footprint leaves the grid.
inline void Occupy(TUnit& u, int32_t x, int32_t y) { OccupyFootprint(u, u.Attributes.size, x, y); }
// Frees the cell and the footprint of u's size at (x, y); same check.
inline void Vacate(const TUnit& u, int32_t x, int32_t y) { VacateFootprint(u.Attributes.size, x, y); }
// True when every footprint cell at (x, y) is free or covered by u itself;
// raises "Range check error" for a footprint cell outside the grid.
inline bool CanStandAt(const TUnit& u, int32_t x, int32_t y) { return FootprintFreeFor(u, u.Attributes.size, x, y); }
// Distance between the units' cells, in cells, rounded to the nearest integer.
inline int32_t CellDistance(const TUnit& a, const TUnit& b) {
  return CellDistance(a.Cell.x, a.Cell.y, b.Cell.x, b.Cell.y);
}

// ---------------------------------------------------------------------------
// Orders and movement (FUnit_orders.cpp)

// Replaces everything u was doing by o (kind 2 is ignored).
void SetOrder(TUnit& u, const Order& o);
// Appends o to u's queue; a full queue refuses it with a warning.
void QueueOrder(TUnit& u, const Order& o);
void Stop(TUnit& u);
// Starts the next queued order, or makes u idle. A unit-targeted order whose
// target has died is dropped and the next one taken.
void NextOrder(TUnit& u);
// Replaces u's route by a new one to goal and starts following it.
void ComputePath(TUnit& u, TgridPoint goal);

// ---------------------------------------------------------------------------
// Combat, regeneration and death (FUnit_combat.cpp)

inline constexpr int64_t StrikeInterval = 4000;  // ms

// A negative amount heals, up to the type's hp. Runs the death sequence when
// HP runs out: UnitDied is told, u leaves the selection, the groups and the
// grid, the units targeting it move on, and every queued order naming it
// loses its target.
void ApplyDamage(TUnit& u, int32_t amount);

// ---------------------------------------------------------------------------
// Abilities and timed effects (FUnit_abilities.cpp)

bool CanCast(const TUnit& caster, const TUnit& target, const TAbility& a);
void Cast(TUnit& caster, TUnit& target, const TAbility& a);
