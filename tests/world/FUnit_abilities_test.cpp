/*
 * Checks which casts are allowed, what a cast does to its target and how timed effects are undone.
 * CanCast judges target, running effects, range and mana, and reports a refusal through the shared
 * Warning. Cast applies an ability's changes at once and, if it has a duration, records an effect
 * on the target; UpdateGame later reverses the changes when FrameClock.Now reaches the expiry.
 * Effects point to their ability, so the ability object must outlive them.
 */
#include <gtest/gtest.h>

#include "WorldFixture.h"

namespace {

class AbilitiesTest : public WorldTest {
 protected:
  // Range is in cells, cost in mana and duration in seconds. The stat changes are left for each
  // test to set.
  TAbility Ability(const std::string& name, const std::string& target, int32_t range = 5, int32_t cost = 10,
                   int32_t duration = 10) {
    TAbility a;
    a.name = name;
    a.target = target;
    a.range = range;
    a.cost = cost;
    a.duration = duration;
    return a;
  }
};

TEST_F(AbilitiesTest, ChecksAndTheirMessages) {
  TUnit& caster = Make(50, 50, Type(), 1);
  TUnit& friendUnit = Make(53, 54, Type(), 1);  // distance 5
  TUnit& enemy = Make(52, 50, Type(), 2);
  TUnit& farEnemy = Make(60, 50, Type(), 2);
  TAbility running = Ability("Speed", "Friendly");
  // The loop below builds its own ability objects, so "already affected" can only be found by
  // comparing names, not addresses.
  friendUnit.Effects.push_back({1e12, &running});
  struct Case {
    const char* what;
    std::string target;
    TUnit* on;
    std::string name;
    double mana;
    const char* message;  // null: the cast is allowed
  };
  // The ability costs 10 mana in each row. The last three rows fail several checks at once and pin
  // their order: a later failure overwrites the message of an earlier one, with mana checked last.
  const Case cases[] = {
      {"self on other", "Self", &friendUnit, "X", 50, "Invalid target"},
      {"self on self", "Self", &caster, "X", 50, nullptr},
      {"enemy on friend", "Ennemy", &friendUnit, "X", 50, "Invalid target"},
      {"enemy on enemy", "Ennemy", &enemy, "X", 50, nullptr},
      {"friendly on enemy", "Friendly", &enemy, "X", 50, "Invalid target"},
      {"friendly on self", "Friendly", &caster, "X", 50, nullptr},
      {"any", "All", &enemy, "X", 50, nullptr},
      {"already affected", "Friendly", &friendUnit, "Speed", 50, "Target already affected by this spell"},
      {"range is inclusive", "Any", &friendUnit, "X", 50, nullptr},
      {"out of range", "Any", &farEnemy, "X", 50, "Out of range"},
      {"exact mana", "Any", &enemy, "X", 10, nullptr},
      {"short of mana", "Any", &enemy, "X", 9.5, "Not enough mana"},
      {"last failure wins", "Friendly", &farEnemy, "X", 0, "Not enough mana"},
      {"invalid and affected", "Ennemy", &friendUnit, "Speed", 50, "Target already affected by this spell"},
      {"invalid and far", "Self", &farEnemy, "X", 50, "Out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TAbility a = Ability(c.name, c.target);
    caster.MP = c.mana;
    // A known old warning shows that an allowed cast leaves both text and time untouched.
    Warning = {"earlier", 1};
    FrameClock.Now += 1;
    const bool allowed = CanCast(caster, *c.on, a);
    EXPECT_EQ(allowed, c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(Warning.Text, c.message);
      EXPECT_EQ(Warning.Time, FrameClock.Now);
    } else {
      EXPECT_EQ(Warning.Text, "earlier");
      EXPECT_EQ(Warning.Time, 1);
    }
  }
}

TEST_F(AbilitiesTest, CastChangesTheTargetAndRecordsAnEffect) {
  TUnit& caster = Make(50, 50, Type(), 1);
  TUnit& target = Make(51, 50, Type(1, 100), 1);
  TAbility a = Ability("Boost", "Friendly", 5, 10, 10);
  a.hp = 50;
  a.attack = 3;
  a.defense = 2;
  a.speed = 10;
  a.damage = 30;
  caster.MP = 10;
  FrameClock.Now = 5000;
  Cast(caster, target, a);
  EXPECT_EQ(caster.MP, 0);
  // The hp bonus raises MaxHP only: current HP goes from 100 to 70 through the damage of 30.
  EXPECT_EQ(target.HP, 70);
  EXPECT_EQ(std::tie(target.MaxHP, target.Damage, target.Defense, target.Speed), std::make_tuple(150, 13, 2, 15));
  ASSERT_EQ(target.Effects.size(), 1u);
  // Cast at 5000 with a duration of 10 s: 5000 + 10 * 1000.
  EXPECT_EQ(target.Effects[0].Expiry, 15000);
  // A second cast of the same ability is refused and changes nothing but the warning.
  caster.MP = 50;
  Cast(caster, target, a);
  EXPECT_EQ(caster.MP, 50);
  EXPECT_EQ(target.MaxHP, 150);
  EXPECT_EQ(Warning.Text, "Target already affected by this spell");
  // Another ability adds up.
  TAbility b = Ability("Harden", "Friendly", 5, 5, 20);
  b.speed = 1;
  Cast(caster, target, b);
  EXPECT_EQ(target.Speed, 16);

  // Ends at the first update at or after its expiry; the cost and the damage stay.
  FrameClock.Now = 14999;
  UpdateGame();
  EXPECT_EQ(target.Speed, 16);
  FrameClock.Now = 15000;
  UpdateGame();
  // Only Boost is undone: speed 16 - 10 leaves the base 5 plus Harden's 1. Harden runs until
  // 25000, so its effect is the one left.
  EXPECT_EQ(std::tie(target.MaxHP, target.Damage, target.Defense, target.Speed), std::make_tuple(100, 10, 0, 6));
  EXPECT_EQ(target.Effects.size(), 1u);
  EXPECT_EQ(caster.MP, 45);
}

TEST_F(AbilitiesTest, PermanentAbilitiesRecordNoEffect) {
  TUnit& caster = Make(50, 50, Type(), 1);
  // A duration of 0 makes the change permanent. With no effect recorded, the name check has
  // nothing to find on the second cast.
  TAbility a = Ability("Grow", "Self", 0, 0, 0);
  a.hp = 20;
  Cast(caster, caster, a);
  EXPECT_EQ(caster.MaxHP, 120);
  EXPECT_TRUE(caster.Effects.empty());
  Cast(caster, caster, a);  // nothing running: it stacks
  EXPECT_EQ(caster.MaxHP, 140);
}

TEST_F(AbilitiesTest, OneEffectEndsPerFrame) {
  TUnit& u = Make(50, 50, Type(), 1);
  TAbility a = Ability("A", "Self", 0, 0, 1), b = Ability("B", "Self", 0, 0, 1);
  a.speed = 1;
  b.speed = 2;
  Cast(u, u, a);
  Cast(u, u, b);
  EXPECT_EQ(u.Speed, 8);
  // Both effects are now due, yet each update ends just one, in the order they were cast: 8 - 1 =
  // 7, then 7 - 2 = 5.
  FrameClock.Now += 1000;
  UpdateGame();
  EXPECT_EQ(u.Speed, 7);  // the first one
  UpdateGame();
  EXPECT_EQ(u.Speed, 5);
  EXPECT_TRUE(u.Effects.empty());
}

TEST_F(AbilitiesTest, DamagingCastCanKill) {
  TUnit& caster = Make(50, 50, Type(), 1);
  TUnit& target = Make(52, 50, Type(1, 30), 2);
  TAbility a = Ability("Spit", "Ennemy", 5, 0, 5);
  a.damage = 40;
  Cast(caster, target, a);
  EXPECT_TRUE(target.Dead);
  // The cast only marks the target dead; the update frees it, so the target reference must not be
  // used after this.
  UpdateGame();
  EXPECT_EQ(Units.size(), 1u);
}

TEST_F(AbilitiesTest, ChangesPast32BitsAreAnOverflow) {
  TUnit& u = Make(50, 50, Type(), 1);
  TAbility a = Ability("Huge", "Self", 0, 0, 0);
  // Added to the type's 100 hp, this no longer fits in MaxHP.
  a.hp = INT32_MAX;
  try {
    Cast(u, u, a);
    FAIL();
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "Integer overflow");
  }
}

}  // namespace
