#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "WorldFixture.h"

namespace {

class CombatTest : public WorldTest {
 protected:
  static bool GridRefersTo(uintptr_t address) {
    for (const TMapTile& t : Map.Tiles)
      if (reinterpret_cast<uintptr_t>(t.Occupant) == address) return true;
    return false;
  }
  static int Count(const std::string& text) {
    const std::string log = ReadFileBytes(LogFileName);
    int n = 0;
    for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
    return n;
  }
};

TEST_F(CombatTest, StrikesAtOnceThenEveryFourSeconds) {
  TUnit& attacker = Make(50, 50, Type());
  attacker.Attributes.atk_speed = 99;  // plays no part
  TUnit& target = Make(51, 50, Type(1, 1000), 2);
  target.Damage = 0;  // it does not strike back: only the attacker's blows are counted
  SetOrder(attacker, On(OrderAttack, target));
  RunUpdates(1);
  EXPECT_EQ(target.HP, 990);
  EXPECT_EQ(Count("Debug: inflige 10\r\n"), 1);
  EXPECT_EQ(Count("Debug: dist: 0\r\n"), 1);
  const int64_t first = FrameClock.Now;
  EXPECT_EQ(attacker.LastStrikeTime, first);
  FrameClock.Now = first + 3999;
  UpdateGame();
  EXPECT_EQ(target.HP, 990);
  FrameClock.Now = first + 4000;
  UpdateGame();
  EXPECT_EQ(target.HP, 980);
}

TEST_F(CombatTest, StrikeLogsTheDistanceInGeneralForm) {
  TUnit& attacker = Make(50, 50, Type());
  TUnit& target = Make(60, 60, Type(1, 1000), 2);
  attacker.CurrentOrder = On(OrderAttack, target);
  attacker.Path.Push({51, 51});
  Strike(attacker);
  EXPECT_EQ(Count("Debug: dist: 1.4142135623731\r\n"), 1);
}

TEST_F(CombatTest, ApplyDamage) {
  struct Case {
    double hp;
    int32_t maxHp;
    int32_t amount;
    bool dead;
    double after;
  };
  const Case cases[] = {
      {10, 100, 10, true, 0},     {11, 100, 10, false, 1},
      {80, 100, -50, false, 100}, {80, 150, -50, false, 100},  // healing stops at the type's hp, not MaxHP
      {50, 100, 0, false, 50},    {10, 100, 25, true, -15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << " - " << c.amount);
    TUnit& u = Make(50, 50, Type(1, 100));
    u.HP = c.hp;
    u.MaxHP = c.maxHp;
    ApplyDamage(u, c.amount);
    EXPECT_EQ(u.Dead, c.dead);
    EXPECT_EQ(u.HP, c.after);
    Vacate(u, 50, 50);
  }
  TUnitAttributes& b = Type(2, 500);
  b.isbuilding = true;
  TUnit& site = Make(70, 70, b);
  ApplyDamage(site, 1);
  EXPECT_TRUE(site.Dead);
  EXPECT_FALSE(site.UnderConstruction);
}

TEST_F(CombatTest, DeathSequence) {
  TUnit& victim = Make(50, 50, Type(3), 2);
  TUnit& attacker1 = Make(40, 50, Type());
  TUnit& attacker2 = Make(60, 50, Type());
  TUnit& bystander = Make(80, 80, Type());
  victim.Selected = true;
  Selection = {&bystander, &victim};
  Groups[3] = {&victim, &bystander};
  Groups[7] = {&victim};
  SetOrder(attacker1, On(OrderAttack, victim));
  QueueOrder(attacker1, MoveTo(30, 30));
  SetOrder(attacker2, On(OrderAttack, victim));
  // The input layer hears of the death once, while the unit is still listed.
  static std::vector<const TUnit*> told;
  static bool listed;
  told.clear();
  listed = false;
  UnitDied = [](const TUnit& u) {
    told.push_back(&u);
    listed = std::any_of(Units.begin(), Units.end(), [&](const auto& v) { return v.get() == &u; });
  };

  ApplyDamage(victim, 1000);
  EXPECT_EQ(told, std::vector<const TUnit*>{&victim});
  EXPECT_TRUE(listed);
  EXPECT_TRUE(victim.Dead);
  EXPECT_FALSE(victim.Moving);
  EXPECT_TRUE(victim.Selected);  // the flag stays; the entry goes
  EXPECT_EQ(Selection, std::vector<TUnit*>{&bystander});
  EXPECT_EQ(Groups[3], std::vector<TUnit*>{&bystander});
  EXPECT_TRUE(Groups[7].empty());
  // Both attackers move on in the same instant.
  EXPECT_EQ(attacker1.CurrentOrder.Kind, OrderMove);
  EXPECT_EQ(attacker1.CurrentOrder.Cell.x, 30);
  EXPECT_EQ(attacker2.CurrentOrder.Kind, OrderNone);
  EXPECT_EQ(attacker1.TargetIndex, -1);
  // Footprint vacated.
  for (int x = 49; x <= 51; ++x)
    for (int y = 49; y <= 51; ++y) EXPECT_FALSE(Map.At(x, y).Occupied());
  // Freed at the end of the update.
  ASSERT_EQ(Units.size(), 4u);
  RunUpdates(1);
  EXPECT_EQ(Units.size(), 3u);
  for (auto& u : Units) EXPECT_FALSE(u->Dead);
}

// Several units with current and queued orders on a unit that dies; the dead
// unit is freed and more updates run. Run under AddressSanitizer, any use of
// the freed unit is reported.
TEST_F(CombatTest, NothingRefersToAFreedUnit) {
  TUnit& victim = Make(50, 50, Type(1, 25), 2);
  TUnit& a1 = Make(49, 50, Type());
  TUnit& a2 = Make(51, 51, Type());
  TUnit& follower = Make(60, 60, Type());
  TUnit& builder = Make(70, 40, Type());
  TUnit& other = Make(40, 40, Type(1, 10000), 2);
  const uintptr_t address = reinterpret_cast<uintptr_t>(&victim);
  SetOrder(a1, On(OrderAttack, victim));
  QueueOrder(a1, On(OrderAttack, victim));  // dropped when it comes up
  QueueOrder(a1, On(OrderAttack, other));
  SetOrder(a2, On(OrderAttack, victim));
  SetOrder(follower, On(OrderFollow, victim));
  SetOrder(builder, MoveTo(110, 40));  // still walking when the victim is freed
  QueueOrder(builder, On(OrderFollow, victim));
  QueueOrder(builder, On(OrderBuild, victim));
  QueueOrder(builder, MoveTo(72, 44));
  Selection = {&victim};
  Groups[0] = {&victim, &a1};

  RunUpdates(1);  // a1 and a2 strike: 25 - 20 leaves 5
  ASSERT_FALSE(victim.Dead);
  // The next strike kills; the victim is freed at the end of that update.
  for (int n = 0; n < 100 && Units.size() == 6; ++n) RunUpdates(1, 50);
  ASSERT_EQ(Units.size(), 5u);
  for (auto& u : Units) ASSERT_NE(reinterpret_cast<uintptr_t>(u.get()), address);
  EXPECT_EQ(a1.CurrentOrder.Kind, OrderAttack);
  EXPECT_EQ(a1.CurrentOrder.Target, &other);
  EXPECT_EQ(a2.CurrentOrder.Kind, OrderNone);
  EXPECT_EQ(follower.CurrentOrder.Kind, OrderNone);
  EXPECT_TRUE(Selection.empty());
  EXPECT_EQ(Groups[0], std::vector<TUnit*>{&a1});
  EXPECT_FALSE(GridRefersTo(address));
  ASSERT_EQ(builder.CurrentOrder.Kind, OrderMove);
  ASSERT_EQ(builder.Orders.Count(), 3);

  // The builder finishes its move after the victim is gone: its two orders on
  // it are dropped in turn and the move after them taken.
  for (int n = 0; n < 400 && builder.CurrentOrder.Cell.x == 110; ++n) RunUpdates(1, 50);
  EXPECT_EQ(builder.CurrentOrder.Kind, OrderMove);
  EXPECT_EQ(builder.CurrentOrder.Cell.x, 72);
  EXPECT_EQ(builder.Orders.Count(), 0);

  RunUpdates(400, 50);
  EXPECT_EQ(builder.CurrentOrder.Kind, OrderNone);
  EXPECT_FALSE(GridRefersTo(address));
}

// A unit is still updated after its death in the same update; a step it takes
// then must not leave it on the grid once it is freed.
TEST_F(CombatTest, DeadUnitsStepsAreClearedWhenItIsFreed) {
  TUnit& killer = Make(40, 50, Type());
  TUnit& doomed = Make(41, 50, Type(1, 5), 2);
  TUnit& leader = Make(70, 50, Type(1, 100, 1), 2);
  const uintptr_t address = reinterpret_cast<uintptr_t>(&doomed);
  SetOrder(leader, MoveTo(75, 50));
  SetOrder(doomed, On(OrderFollow, leader));  // refreshes its route while the leader moves
  SetOrder(killer, On(OrderAttack, doomed));
  FrameClock.Now += 10000;
  FrameClock.FrameTime = 300;  // long enough to cross a cell in one step
  UpdateGame();
  EXPECT_EQ(Units.size(), 2u);
  EXPECT_FALSE(GridRefersTo(address));
  RunUpdates(20);
}

TEST_F(CombatTest, Regeneration) {
  TUnit& u = Make(50, 50, Type(1, 100));
  u.HPRegen = 2;
  u.MPRegen = 4;
  u.HP = 50;
  u.MP = 10;
  u.MaxMP = 11;
  FrameClock.FrameTime = 500;
  Regenerate(u);
  EXPECT_EQ(u.HP, 51);
  EXPECT_EQ(u.MP, 11);  // capped at MaxMP
  u.MaxHP = 150;        // raised by an ability: regeneration goes past the type's hp
  u.HP = 149.5;
  Regenerate(u);
  EXPECT_EQ(u.HP, 150);
  u.HP = 10;
  u.UnderConstruction = true;
  Regenerate(u);
  EXPECT_EQ(u.HP, 10);
  u.UnderConstruction = false;
  u.HPRegen = -1;
  Regenerate(u);
  EXPECT_EQ(u.HP, 10);
}

}  // namespace

namespace {

// A struck unit that is idle turns on its attacker when it can reach it.
TEST_F(CombatTest, AnIdleUnitStrikesBackAtItsAttacker) {
  struct Case {
    const char* what;
    int32_t victimX;       // the attacker stands on cell (50, 50)
    int32_t victimOwner;   // the attacker's side is 1
    int32_t victimSpeed;   // 0: it cannot walk
    int32_t victimDamage;  // 0: its strike does nothing
    bool victimBuilding;
    bool victimBusy;  // it walks somewhere already
    bool strikesBack;
  };
  const Case cases[] = {
      {"idle, beside it", 51, 2, 5, 10, false, false, true},
      {"idle, far away: walks up to it", 60, 2, 5, 10, false, false, true},
      {"idle, cannot walk, beside it", 51, 2, 0, 10, false, false, true},
      {"idle, cannot walk, out of its reach", 60, 2, 0, 10, false, false, false},
      {"busy with an order of its own", 51, 2, 5, 10, false, true, false},
      {"a building", 52, 2, 0, 10, true, false, false},
      {"a strike that does nothing", 51, 2, 5, 0, false, false, false},
      {"a friend (an order alone can make a friend strike)", 51, 1, 5, 10, false, false, false},
      {"the wild side", 51, WildTeam, 5, 10, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWorld();
    InitMap(MapCells, MapCells);
    TUnit& attacker = Make(50, 50, Type(1, 1000));
    TUnitAttributes& t = Type(c.victimBuilding ? 2 : 1, 1000, c.victimSpeed);
    t.damage = c.victimDamage;
    t.isbuilding = c.victimBuilding;
    TUnit& victim = Make(c.victimX, 50, t, c.victimOwner);
    victim.HP = 1000;  // a building stands finished
    victim.UnderConstruction = false;
    if (c.victimBusy) SetOrder(victim, MoveTo(50, 80));
    const uint8_t before = victim.CurrentOrder.Kind;
    attacker.CurrentOrder = On(OrderAttack, victim);
    Strike(attacker);
    EXPECT_EQ(victim.HP, 990);
    if (c.strikesBack) {
      EXPECT_EQ(victim.CurrentOrder.Kind, OrderAttack);
      EXPECT_EQ(victim.CurrentOrder.Target, &attacker);
    } else {
      EXPECT_EQ(victim.CurrentOrder.Kind, before);
    }
  }
}

// Through the update: the struck unit's blows land on the attacker, and once
// the attacker dies the victim is idle again.
TEST_F(CombatTest, StrikingBackFightsToTheEnd) {
  TUnit& attacker = Make(50, 50, Type(1, 25));
  TUnit& victim = Make(51, 50, Type(1, 1000), 2);
  SetOrder(attacker, On(OrderAttack, victim));
  RunUpdates(1);
  EXPECT_EQ(victim.HP, 990);
  EXPECT_EQ(victim.CurrentOrder.Kind, OrderAttack);
  EXPECT_EQ(attacker.HP, 15);  // the victim strikes in the same update, later in the list
  RunUpdates(2 * 4000 / 16 + 1);
  ASSERT_EQ(Units.size(), 1u);
  EXPECT_EQ(Units[0].get(), &victim);
  EXPECT_EQ(victim.CurrentOrder.Kind, OrderNone);
  EXPECT_EQ(victim.HP, 970);  // three blows each: in every update the attacker's comes first
}

}  // namespace
