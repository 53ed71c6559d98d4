#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "WorldFixture.h"

namespace {

constexpr double Pi = std::numbers::pi;

class OrdersTest : public WorldTest {
 protected:
  // Runs updates until u is idle or the limit is reached; returns the count.
  int RunUntilIdle(TUnit& u, int limit = 3000) {
    int n = 0;
    while (u.CurrentOrder.Kind != OrderNone && n < limit) {
      RunUpdates(1);
      ++n;
    }
    return n;
  }
  static int CountLines(const std::string& prefix) {
    std::istringstream log(ReadFileBytes(LogFileName));
    int n = 0;
    for (std::string line; std::getline(log, line);)
      if (line.find("Debug: " + prefix) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(OrdersTest, CreateUnitFields) {
  TUnitAttributes& t = Type(1, 120);
  t.name = "Zergling";
  t.mp = 5;
  t.hpregen = 2;
  t.mpregen = 3;
  t.atk_speed = 4;
  t.defense = 6;
  TUnit& u = CreateUnit(37, 5, t, 2);
  EXPECT_EQ(u.Cell.x, 2);
  EXPECT_EQ(u.Cell.y, 0);
  EXPECT_EQ(u.Position.x, 40);
  EXPECT_EQ(u.Position.y, 8);
  EXPECT_EQ(u.HP, 120);
  EXPECT_EQ(u.MP, 2.5);
  EXPECT_EQ(std::tie(u.MaxHP, u.MaxMP, u.HPRegen, u.MPRegen, u.AttackSpeed, u.Defense, u.Damage, u.Speed),
            std::make_tuple(120, 5, 2, 3, 4, 6, 10, 5));
  EXPECT_EQ(u.Owner, 2);
  EXPECT_EQ(u.TargetIndex, -1);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderNone);
  EXPECT_FALSE(u.Moving || u.Selected || u.Dead || u.UnderConstruction);
  EXPECT_EQ(u.Label.rfind("Zergling ", 0), 0u);
  EXPECT_EQ(u.Label.size(), std::string("Zergling hh:mm:ss:zzz").size());
  EXPECT_EQ(u.Model, "zergling.mdx");
  EXPECT_EQ(Units.back().get(), &u);
  EXPECT_EQ(Map.At(2, 0).Occupant, &u);

  TUnitAttributes& b = Type(2, 300);
  b.isbuilding = true;
  TUnit& building = Make(20, 20, b);
  EXPECT_TRUE(building.UnderConstruction);
  EXPECT_EQ(building.HP, 0);
  EXPECT_NE(building.Id, u.Id);
  EXPECT_EQ(NextUnitId, building.Id + 1);
}

TEST_F(OrdersTest, NotInGroup) {
  TUnit& u = Make(10, 10, Type());
  EXPECT_TRUE(NotInGroup(u, 0));
  Groups[3].push_back(&u);
  EXPECT_FALSE(NotInGroup(u, 3));
  EXPECT_TRUE(NotInGroup(u, 9));
  EXPECT_THROW(NotInGroup(u, 10), std::out_of_range);
}

TEST_F(OrdersTest, WarningLastsTwoSeconds) {
  SetWarning("No unit selected");
  const double t = Warning.Time;
  EXPECT_EQ(t, FrameClock.Now);
  FrameClock.Now = t + 2000;
  UpdateGame();
  EXPECT_EQ(Warning.Text, "No unit selected");
  FrameClock.Now = t + 2001;
  UpdateGame();
  EXPECT_EQ(Warning.Text, "");
}

TEST_F(OrdersTest, KindTwoIsIgnoredAndTheQueueHoldsTwenty) {
  TUnit& u = Make(10, 10, Type());
  SetOrder(u, MoveTo(100, 10));
  ASSERT_EQ(u.CurrentOrder.Kind, OrderMove);
  for (int i = 0; i < 20; ++i) QueueOrder(u, MoveTo(20 + i, 30));
  EXPECT_EQ(Warning.Text, "");
  FrameClock.Now += 7;
  QueueOrder(u, MoveTo(99, 99));
  EXPECT_EQ(Warning.Text, "Can't memorize a new order");
  EXPECT_EQ(Warning.Time, FrameClock.Now);
  EXPECT_EQ(u.Orders.Count(), 20);

  Order two;
  two.Kind = OrderUnused2;
  two.Cell = {50, 50};
  SetOrder(u, two);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderMove);
  EXPECT_EQ(u.CurrentOrder.Cell.x, 100);
  EXPECT_EQ(u.Orders.Count(), 20);

  // The queued orders come up first in, first out.
  for (int i = 0; i < 20; ++i) {
    NextOrder(u);
    EXPECT_EQ(u.CurrentOrder.Cell.x, 20 + i);
  }
  NextOrder(u);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderNone);
  EXPECT_FALSE(u.Moving);

  // SetOrder replaces the queue; Stop makes the unit idle.
  QueueOrder(u, MoveTo(40, 40));
  SetOrder(u, MoveTo(50, 50));
  EXPECT_EQ(u.Orders.Count(), 0);
  Stop(u);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderNone);
  EXPECT_FALSE(u.Moving);
}

TEST_F(OrdersTest, TurningDirection) {
  struct Case {
    double heading;
    TgridPoint waypoint;  // the unit stands on (50, 50)
    double target;
    bool negative;
  };
  const Case cases[] = {
      {0, {50, 60}, Pi / 2, false},                    // straight up: increasing
      {0, {50, 40}, 3 * Pi / 2, false},                // straight down from 0: still increasing
      {6.2, {60, 50}, 0, false},                       // d >= pi
      {3, {60, 50}, 0, true},                          // 0 < d < pi
      {1, {40, 50}, Pi, false},                        // behind, heading below pi/2
      {2, {40, 50}, Pi, false},                        // d < 0, heading >= pi/2
      {0.5, {60, 49}, 2 * Pi - std::atan(0.1), true},  // target above 3pi/2
      {0, {40, 40}, 5 * Pi / 4, false},
      {0, {60, 60}, Pi / 4, false},
  };
  TUnit& u = Make(50, 50, Type());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " to " << c.waypoint.x << "," << c.waypoint.y);
    u.Heading = c.heading;
    u.Path.Clear();
    u.Path.Push(c.waypoint);
    TurnToNextWaypoint(u);
    EXPECT_NEAR(u.TargetHeading, c.target, 1e-12);
    EXPECT_EQ(u.TurnNegative, c.negative);
  }
  // A waypoint on the unit's own cell changes nothing.
  u.TargetHeading = 1.5;
  u.Path.Clear();
  u.Path.Push({50, 50});
  TurnToNextWaypoint(u);
  EXPECT_EQ(u.TargetHeading, 1.5);
}

TEST_F(OrdersTest, TurningWrapsAndSnapsWhileSliding) {
  TUnit& u = Make(50, 50, Type());
  u.CurrentOrder = MoveTo(60, 51);
  u.Path.Push({60, 51});
  u.Moving = true;
  u.Heading = 6.2;
  u.TargetHeading = 0.05;
  u.TurnNegative = false;
  FrameClock.FrameTime = 16;
  MoveStep(u);
  EXPECT_NEAR(u.Heading, 6.3 - 2 * Pi, 1e-12);
  // Sliding along the target heading, cell and grid unchanged.
  EXPECT_NEAR(u.Position.x, 808 + std::cos(0.05) * 1.6, 1e-9);
  EXPECT_NEAR(u.Position.y, 808 + std::sin(0.05) * 1.6, 1e-9);
  EXPECT_EQ(u.Cell.x, 50);
  MoveStep(u);
  EXPECT_EQ(u.Heading, 0.05);
}

TEST_F(OrdersTest, SpeedScalesWithFrameTime) {
  TUnit& u = Make(50, 50, Type(1, 100, 5));
  u.CurrentOrder = MoveTo(100, 50);
  u.Path.Push({100, 50});
  u.Moving = true;
  FrameClock.FrameTime = 16;
  MoveStep(u);
  EXPECT_NEAR(u.Position.x, 808 + 1.6, 1e-9);
  EXPECT_EQ(u.Position.y, 808);
  FrameClock.FrameTime = 0;
  MoveStep(u);
  EXPECT_NEAR(u.Position.x, 808 + 1.6, 1e-9);
  // Crossing into the next cell moves the footprint with it.
  FrameClock.FrameTime = 200;  // 20 world units
  MoveStep(u);
  EXPECT_EQ(u.Cell.x, 51);
  EXPECT_FALSE(Map.At(50, 50).Occupied());
  EXPECT_EQ(Map.At(51, 50).Occupant, &u);
}

TEST_F(OrdersTest, BlockedUnitWaitsUntilTheCellIsFree) {
  TUnit& u = Make(50, 50, Type());
  TUnit& wall = Make(51, 50, Type());
  u.CurrentOrder = MoveTo(60, 50);
  u.Path.Push({60, 50});
  u.Moving = true;
  FrameClock.FrameTime = 200;
  for (int i = 0; i < 3; ++i) MoveStep(u);
  EXPECT_EQ(u.Cell.x, 50);
  EXPECT_EQ(u.Position.x, 808);
  Vacate(wall, 51, 50);
  MoveStep(u);
  EXPECT_EQ(u.Cell.x, 51);
}

TEST_F(OrdersTest, MoveOrderArrivesAtTheCentreOfTheGoal) {
  struct Case {
    TgridPoint goal;
    int slack;  // cells; after a turn the heading is taken from the cell left behind
  };
  const Case cases[] = {{{58, 50}, 0}, {{50, 41}, 0}, {{56, 56}, 0}, {{58, 54}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.goal.x << "," << c.goal.y);
    InitMap(MapCells, MapCells);
    Units.clear();
    TUnit& u = Make(50, 50, Type(1, 100, 10));
    SetOrder(u, MoveTo(c.goal.x, c.goal.y));
    EXPECT_TRUE(u.Moving);
    ASSERT_LT(RunUntilIdle(u), 3000);
    EXPECT_LE(std::abs(u.Cell.x - c.goal.x), c.slack);
    EXPECT_LE(std::abs(u.Cell.y - c.goal.y), c.slack);
    EXPECT_EQ(u.Position.x, u.Cell.x * 16 + 8);
    EXPECT_EQ(u.Position.y, u.Cell.y * 16 + 8);
    EXPECT_FALSE(u.Moving);
    int occupied = 0;
    for (const TMapTile& t : Map.Tiles) occupied += t.Occupied();
    EXPECT_EQ(occupied, 1);
    EXPECT_EQ(Map.At(u.Cell.x, u.Cell.y).Occupant, &u);
  }
}

// The next order's route starts from the cell left behind, (50, 50) ->
// (51, 50); aimed from there the heading would be exactly 0, but the unit
// stands on (50, 51), a cell across the waypoint, once the step is done, and
// moving along x would never bring it within reach on y. It is aimed from
// (50, 51) and must not walk off the grid. The turn from pi/2 to 7pi/4 takes
// the long way, 39 frames, sliding 2.8 cells along each axis: the order ends
// there, past the waypoint.
TEST_F(OrdersTest, AnAxisHeadingAimedFromTheCellLeftBehindStillArrives) {
  TUnit& u = Make(50, 50, Type(1, 100, 5));
  u.CurrentOrder = MoveTo(50, 51);
  u.Path.Push({50, 51});
  u.Moving = true;
  u.Heading = u.TargetHeading = Pi / 2;
  u.Position.y = 815;  // the next step (1.6) reaches (50, 51)
  QueueOrder(u, MoveTo(51, 50));
  RunUpdates(1);
  ASSERT_EQ(u.CurrentOrder.Kind, OrderMove);
  ASSERT_EQ(u.Cell.y, 51);
  ASSERT_NEAR(u.TargetHeading, 7 * Pi / 4, 1e-12);
  int n = 0;
  ASSERT_NO_THROW(n = RunUntilIdle(u));
  EXPECT_LT(n, 3000);
  EXPECT_LE(std::abs(u.Cell.x - 51), 2);
  EXPECT_LE(std::abs(u.Cell.y - 50), 2);
}

// A unit stands up to half a world unit more than 8 off its cell's centre
// (1023.5 rounds into cell 64, whose centre is 1032). Heading pi/2, whose
// cosine is a rounding residue above 0, the x test wants dx <= 8 and never
// gets it: the unit must still arrive rather than walk off the grid.
TEST_F(OrdersTest, AnAxisHeadingArrivesFromTheEdgeOfItsCell) {
  for (const double x : {1023.6, 1039.4}) {
    SCOPED_TRACE(x);
    InitMap(MapCells, MapCells);
    Units.clear();
    TUnit& u = Make(64, 100, Type(1, 100, 5));
    u.Position.x = x;
    u.Heading = Pi / 2;
    SetOrder(u, MoveTo(64, 110));
    ASSERT_EQ(u.TargetHeading, Pi / 2);
    int n = 0;
    ASSERT_NO_THROW(n = RunUntilIdle(u));
    EXPECT_LT(n, 3000);
    EXPECT_EQ(u.Cell.x, 64);
    EXPECT_LE(std::abs(u.Cell.y - 110), 1);
  }
}

// A turn slides the unit along its new heading without moving it on the grid:
// turning half round from 5pi/4 to pi/4 at speed 14 carries it six cells
// from (235, 296), past its waypoint (238, 299). The next leg, to (234, 299),
// must be aimed from the cell it then stands on, down and to the left; aimed
// from (235, 296) it points up and to the left, is past the waypoint on y at
// once and walks on until x comes within reach, off the top of the grid.
TEST_F(OrdersTest, TheLegAfterATurnsSlideIsAimedFromTheCellReached) {
  TUnit& u = Make(235, 296, Type(1, 100, 14));
  u.CurrentOrder = MoveTo(234, 299);
  u.Path.Push({238, 299});
  u.Path.Push({234, 299});
  u.Moving = true;
  u.Heading = 5 * Pi / 4;
  TurnToNextWaypoint(u);
  ASSERT_NEAR(u.TargetHeading, Pi / 4, 1e-12);
  ASSERT_FALSE(u.TurnNegative);  // the long way round: a slide of 31 frames
  int n = 0;
  ASSERT_NO_THROW(n = RunUntilIdle(u));
  EXPECT_LT(n, 3000);
  EXPECT_LE(std::abs(u.Cell.x - 234), 1);
  EXPECT_LE(std::abs(u.Cell.y - 299), 1);
}

// Whatever a heading was aimed from, a step that would take the unit off the
// grid ends the leg on the unit's own cell.
TEST_F(OrdersTest, AStepOffTheGridEndsTheLeg) {
  TUnit& u = Make(100, 310, Type(1, 100, 14));
  u.CurrentOrder = MoveTo(90, 300);
  u.Path.Push({90, 300});
  u.Moving = true;
  u.Heading = u.TargetHeading = Pi - std::atan(3);  // up and to the left: away on y
  int n = 0;
  ASSERT_NO_THROW(n = RunUntilIdle(u));
  EXPECT_LT(n, 3000);
  EXPECT_TRUE(Map.Inside(u.Cell.x, u.Cell.y));
  EXPECT_EQ(u.Position.x, u.Cell.x * 16 + 8);
  EXPECT_EQ(u.Position.y, u.Cell.y * 16 + 8);
  EXPECT_EQ(Map.At(u.Cell.x, u.Cell.y).Occupant, &u);
}

TEST_F(OrdersTest, WalkingNeverEntersAnotherUnitsCell) {
  TUnit& u = Make(50, 50, Type(1, 100, 10));
  std::vector<TUnit*> wall;
  for (int y = 45; y <= 55; ++y) wall.push_back(&Make(53, y, Type()));
  SetOrder(u, MoveTo(56, 50));
  for (int i = 0; i < u.Path.Count(); ++i) EXPECT_NE(u.Path.At(i).x, 53);  // around the wall
  for (int n = 0; n < 300; ++n) {
    RunUpdates(1);
    for (int y = 45; y <= 55; ++y) ASSERT_EQ(Map.At(53, y).Occupant, wall[y - 45]);
    ASSERT_FALSE(u.Cell.x == 53 && u.Cell.y >= 45 && u.Cell.y <= 55);
  }
}

TEST_F(OrdersTest, OrderToOwnCellEndsAtTheNextUpdate) {
  TUnit& u = Make(50, 50, Type());
  SetOrder(u, MoveTo(50, 50));
  EXPECT_TRUE(u.Moving);
  EXPECT_TRUE(u.Path.IsEmpty());
  RunUpdates(1);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderNone);
  EXPECT_FALSE(u.Moving);
  EXPECT_EQ(u.Cell.x, 50);
}

TEST_F(OrdersTest, EveryRouteIsLogged) {
  TUnit& u = Make(50, 50, Type());
  Make(53, 50, Type());
  SetOrder(u, MoveTo(56, 50));
  ASSERT_GT(u.Path.Count(), 1);
  EXPECT_EQ(CountLines("path : "), u.Path.Count());
  EXPECT_EQ(CountLines("end path"), 1);
  const TgridPoint last = u.Path.At(u.Path.Count() - 1);
  EXPECT_EQ(last.x, 56);
  EXPECT_EQ(last.y, 50);
  EXPECT_NE(ReadFileBytes(LogFileName).find("Debug: path : 56, 50\r\n"), std::string::npos);
  SetOrder(u, MoveTo(50, 50));
  EXPECT_EQ(CountLines("end path"), 2);
}

// In reach a follower stays and asks for no route, even while its leader
// walks; once the leader is out of reach the route is refreshed, then at most
// every 5000 ms while it walks on.
TEST_F(OrdersTest, FollowerInReachStaysAndRefreshesEveryFiveSecondsOutOfReach) {
  TUnit& leader = Make(60, 50, Type());
  TUnit& follower = Make(50, 50, Type());
  SetOrder(follower, On(OrderFollow, leader));
  const TPosition start = follower.Position;
  RunUpdates(50);
  EXPECT_EQ(follower.Position.x, start.x);
  EXPECT_EQ(follower.Cell.x, 50);
  EXPECT_EQ(follower.LastPathTime, 0);

  SetOrder(leader, MoveTo(60, 120));
  for (int n = 0; follower.LastPathTime == 0 && n < 1000; ++n) RunUpdates(1);
  const int64_t first = follower.LastPathTime;
  EXPECT_EQ(first, FrameClock.Now);
  EXPECT_EQ(FootprintGap(follower, leader), 20);  // the first update out of reach
  RunUpdates(1, 5000);
  EXPECT_EQ(follower.LastPathTime, first);  // not more than 5000 ms
  RunUpdates(1, 1);
  EXPECT_EQ(follower.LastPathTime, FrameClock.Now);
}

TEST_F(OrdersTest, ConstructionByWorkersInReach) {
  TUnitAttributes& altar = Type(2, 400);
  altar.isbuilding = true;
  altar.buildingtime = 2;
  TUnit& b = Make(50, 50, altar);
  TUnit& w1 = Make(52, 50, Type());
  TUnit& w2 = Make(50, 52, Type());
  TUnit& far = Make(80, 80, Type());
  SetOrder(w1, On(OrderBuild, b));
  RunUpdates(1, 100);
  EXPECT_DOUBLE_EQ(b.HP, 400 * 0.1 / 2);
  SetOrder(w2, On(OrderBuild, b));
  RunUpdates(1, 100);
  EXPECT_DOUBLE_EQ(b.HP, 20 + 2 * 20);  // each worker adds its share
  EXPECT_TRUE(b.UnderConstruction);
  RunUpdates(20, 100);
  EXPECT_EQ(b.HP, 400);
  EXPECT_FALSE(b.UnderConstruction);
  EXPECT_EQ(w1.CurrentOrder.Kind, OrderNone);
  EXPECT_EQ(w2.CurrentOrder.Kind, OrderNone);
  // A finished building: the order ends at once.
  SetOrder(far, On(OrderBuild, b));
  RunUpdates(1);
  EXPECT_EQ(far.CurrentOrder.Kind, OrderNone);
}

TEST_F(OrdersTest, ReachByKind) {
  TUnit& u = Make(50, 50, Type(3));
  TUnit& target = Make(70, 70, Type(5));
  TAbility spell;
  spell.range = 7;
  struct Case {
    uint8_t kind;
    int32_t reach;
  };
  const Case cases[] = {{OrderNone, 0},   {OrderMove, 0},  {OrderFollow, 20},
                        {OrderAttack, 1}, {OrderBuild, 1}, {OrderCast, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    u.CurrentOrder = Order{};
    u.CurrentOrder.Kind = c.kind;
    if (IsUnitTargeted(c.kind)) u.CurrentOrder.Target = &target;
    if (c.kind == OrderCast) u.CurrentOrder.Ability = &spell;
    EXPECT_EQ(KindReach(u), c.reach);
  }
  u.Path.Push({53, 54});
  EXPECT_EQ(DistanceToWaypoint(u), 5);
}

// Whether an order reaches its target from where the unit stands, measured
// between the footprints (sizes 1 to 4, even sizes reaching toward lower
// indices) or as the action measures it.
TEST_F(OrdersTest, TargetInReachByKindAndFootprint) {
  TAbility spell;
  spell.range = 5;
  struct Case {
    int32_t size, targetSize;
    TgridPoint target;  // the unit stands on (50, 50)
    uint8_t kind;
    int32_t gap;
    bool reach;
  };
  const Case cases[] = {
      {1, 1, {51, 50}, OrderAttack, 0, true},  {1, 1, {51, 51}, OrderAttack, 0, true},
      {1, 1, {52, 50}, OrderAttack, 1, false}, {1, 1, {52, 51}, OrderAttack, 1, false},
      {3, 1, {52, 52}, OrderAttack, 0, true},  {3, 1, {53, 50}, OrderAttack, 1, false},
      {1, 4, {53, 50}, OrderAttack, 0, true},  {1, 4, {48, 50}, OrderAttack, 0, true},
      {1, 4, {47, 50}, OrderAttack, 1, false}, {1, 2, {49, 49}, OrderAttack, 0, true},
      {1, 2, {52, 52}, OrderAttack, 0, true},  {1, 2, {48, 48}, OrderAttack, 1, false},
      {1, 1, {70, 50}, OrderFollow, 19, true}, {1, 1, {71, 50}, OrderFollow, 20, false},
      {1, 4, {55, 50}, OrderBuild, 2, true},   {1, 4, {56, 50}, OrderBuild, 3, false},
      {1, 1, {53, 54}, OrderCast, 3, true},    {1, 1, {54, 54}, OrderCast, 3, false},
      {1, 1, {51, 50}, OrderMove, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " on " << c.targetSize << " at " << PointToStr(c.target));
    InitMap(MapCells, MapCells);
    Units.clear();
    TUnit& u = Make(50, 50, Type(c.size));
    TUnit& t = Make(c.target.x, c.target.y, Type(c.targetSize));
    u.CurrentOrder = On(c.kind, t);
    u.CurrentOrder.Ability = &spell;
    EXPECT_EQ(FootprintGap(u, t), c.gap);
    EXPECT_EQ(FootprintGap(t, u), c.gap);
    EXPECT_EQ(TargetInReach(u), c.reach);
  }
}

}  // namespace
