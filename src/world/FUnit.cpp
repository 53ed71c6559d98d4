// World layer: the game state, units and their per-frame update.
// Unit creation.
#include "world/FUnit.h"

#include "map/Fmap.h"
#include "world/FUnitLoad.h"

TUnit::TUnit(int32_t x, int32_t y, const TUnitAttributes& a, int32_t owner) : Attributes(a), Model(a.model) {
  Owner = owner;
  Id = NextUnitId;
  // Ids only grow here and CreateUnit appends, which keeps Units sorted for FindUnit's binary
  // search.
  NextUnitId += 1;
  if (a.isbuilding) {
    UnderConstruction = true;
    HP = 0;
  } else {
    HP = a.hp;
  }
  MP = a.mp / 2.0;
  MaxHP = a.hp;
  MaxMP = a.mp;
  HPRegen = a.hpregen;
  MPRegen = a.mpregen;
  AttackSpeed = a.atk_speed;
  TargetIndex = -1;
  Defense = a.defense;
  Damage = a.damage;
  Speed = a.speed;
  Cell = {x / CellSize, y / CellSize};
  // Any point within a cell snaps to its centre: cell 3 gives 3 * 16 + 8 = 56.
  Position = {Cell.x * 16.0 + 8, Cell.y * 16.0 + 8};
}
