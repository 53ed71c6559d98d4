// World layer: the game state, units and their per-frame update.
// Strikes, damage and death, regeneration.
#include <algorithm>
#include <cstdio>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

// Measured to the target itself, wherever the route has led.
void AttackStep(TUnit& u) {
  if (TargetInReach(u)) Strike(u);
}

namespace {

// An idle unit that is struck turns on its attacker when it can reach it: it
// walks, or the attacker stands within its strike. Reads only the world, so
// every copy of a shared game makes the same choice at the same step.
void StrikeBack(TUnit& victim, TUnit& attacker) {
  if (victim.Dead || attacker.Dead || victim.CurrentOrder.Kind != OrderNone) return;
  if (victim.Attributes.isbuilding || victim.UnderConstruction || victim.Damage <= 0) return;
  if (victim.Owner == attacker.Owner) return;
  if (victim.Speed <= 0 && FootprintGap(victim, attacker) >= 1) return;
  Order o;
  o.Kind = OrderAttack;
  o.Target = &attacker;
  SetOrder(victim, o);
}

}  // namespace

void Strike(TUnit& u) {
  if (WorldClock->Now - u.LastStrikeTime < StrikeInterval) return;
  if (!u.CurrentOrder.Target) return;
  // Abilities can take Damage below zero: such a strike does nothing (a
  // strike never heals).
  const int32_t amount = std::max(u.Damage, 0);
  TUnit& target = *u.CurrentOrder.Target;
  ApplyDamage(target, amount);
  WorldLog("inflige " + std::to_string(amount), 0);
  u.LastStrikeTime = WorldClock->Now;
  char dist[32];
  std::snprintf(dist, sizeof dist, "%.15g", DistanceToWaypoint(u));
  WorldLog(std::string("dist: ") + dist, 0);
  StrikeBack(target, u);
}

namespace {

// Queued orders keep their target until they come up; a dying target is
// cleared from them so no queue outlives it (NextOrder drops such orders).
void ForgetQueuedTarget(const TUnit& dead) {
  for (const auto& v : Units)
    for (int32_t i = 0; i < v->Orders.Count(); ++i) {
      Order& o = v->Orders.At(i);
      if (o.Target == &dead) o.Target = nullptr;
    }
}

}  // namespace

void ApplyDamage(TUnit& u, int32_t amount) {
  // A unit dies once: a second hit in the update of its death would free its
  // cells again, which another unit may hold by then.
  if (u.Dead) return;
  u.HP -= amount;
  if (u.HP > 0) {
    if (u.HP > u.Attributes.hp) u.HP = u.Attributes.hp;
    return;
  }
  u.Dead = true;
  u.Moving = false;
  u.UnderConstruction = false;
  if (UnitDied) UnitDied(u);
  std::erase(Selection, &u);
  for (auto& group : Groups) std::erase(group, &u);
  ForgetQueuedTarget(u);
  for (size_t i = 0; i < Units.size(); ++i) {
    TUnit& v = *Units[i];
    if (IsUnitTargeted(v.CurrentOrder.Kind) && v.CurrentOrder.Target == &u) {
      NextOrder(v);
      v.TargetIndex = -1;
    }
  }
  Vacate(u, u.Cell.x, u.Cell.y);
}

void Regenerate(TUnit& u) {
  const double seconds = WorldClock->FrameTime / 1000.0;
  if (u.HPRegen > 0 && !u.UnderConstruction && u.MaxHP > u.HP) {
    u.HP += u.HPRegen * seconds;
    if (u.HP > u.MaxHP) u.HP = u.MaxHP;
  }
  if (u.MPRegen > 0 && !u.UnderConstruction && u.MaxMP > u.MP) {
    u.MP += u.MPRegen * seconds;
    if (u.MP > u.MaxMP) u.MP = u.MaxMP;
  }
}
