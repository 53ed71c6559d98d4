// World layer: the game state, units and their per-frame update.
// Casting abilities and their timed effects.
#include <algorithm>
#include <limits>

#include "base/FFPS.h"
#include "base/FUtils.h"
#include "map/Fmap.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

namespace {

// v += delta, raising "Integer overflow" past 32 bits.
void AddChecked(int32_t& v, int64_t delta) {
  // The sum is taken in 64 bits because overflowing a signed 32-bit one is undefined; v keeps its
  // old value when the error is raised.
  const int64_t sum = int64_t{v} + delta;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) RaiseIntegerOverflow();
  v = static_cast<int32_t>(sum);
}

// sign is +1 when a cast takes hold and -1 when its effect ends. Widening before the product keeps
// -1 * -2147483648 in range.
void ApplyChanges(TUnit& u, const TAbility& a, int sign) {
  AddChecked(u.MaxHP, int64_t{sign} * a.hp);
  AddChecked(u.Damage, int64_t{sign} * a.attack);
  AddChecked(u.Defense, int64_t{sign} * a.defense);
  AddChecked(u.Speed, int64_t{sign} * a.speed);
}

}  // namespace

bool CanCast(const TUnit& caster, const TUnit& target, const TAbility& a) {
  // Every check runs; a later failure's message overwrites an earlier one.
  const char* failure = nullptr;
  bool targetOk = true;
  // A target text other than these three lets the spell fall on any unit.
  if (a.target == "Ennemy")
    targetOk = target.Owner != caster.Owner;
  else if (a.target == "Friendly")
    targetOk = target.Owner == caster.Owner;
  else if (a.target == "Self")
    targetOk = &target == &caster;
  if (!targetOk) failure = "Invalid target";
  for (const TTimerEffect& e : target.Effects)
    if (e.Ability->name == a.name) {
      failure = "Target already affected by this spell";
      break;
    }
  if (CellDistance(target, caster) > a.range) failure = "Out of range";
  if (a.cost > caster.MP) failure = "Not enough mana";
  if (!failure) return true;
  SetWarning(failure);
  return false;
}

void Cast(TUnit& caster, TUnit& target, const TAbility& a) {
  if (!CanCast(caster, target, a)) return;
  caster.MP -= a.cost;
  // Negative damage heals through ApplyDamage, up to the type's hp.
  if (a.damage != 0) ApplyDamage(target, a.damage);
  ApplyChanges(target, a, +1);
  // Duration is in seconds, the clock in ms: 5 cast at 12000 expires at 17000. At 0 nothing is
  // stored, so the changes stay.
  if (a.duration > 0) target.Effects.push_back({WorldClock->Now + a.duration * 1000.0, &a});
}

void ExpireEffects(TUnit& u) {
  const auto due = std::find_if(u.Effects.begin(), u.Effects.end(),
                                [](const TTimerEffect& e) { return WorldClock->Now >= e.Expiry; });
  if (due == u.Effects.end()) return;
  // Bound before the erase, which invalidates due; the ability itself belongs to Abilities and
  // outlives the entry.
  const TAbility& a = *due->Ability;
  u.Effects.erase(due);
  ApplyChanges(u, a, -1);
}
