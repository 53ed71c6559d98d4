// zabu-lite: straight-line routes, instant turning, a faster route refresh, a
// bigger grid, player 1, and units that refer to their type.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "WorldFixture.h"

namespace {

class LiteWorldTest : public WorldTest {};

TEST_F(LiteWorldTest, GridAndPlayer) {
  EXPECT_EQ(Map.Width, 1024);
  EXPECT_EQ(Map.Height, 1024);
  EXPECT_TRUE(CanPlace(1, 1023, 1023));
  std::filesystem::copy(ZABU_SOURCE_DIR "/game/Data", "Data");
  SetUpWorld(3);
  EXPECT_EQ(PlayerId, 1);  // zabu-lite's one player, whatever the caller says
  EXPECT_EQ(Map.Width, 1024);
  TUnit& u = Make(10, 10, UnitTypes[0]);
  EXPECT_EQ(&u.Attributes, &UnitTypes[0]);
}

TEST_F(LiteWorldTest, StraightRouteAndInstantTurn) {
  TUnit& u = Make(50, 50, Type());
  SetOrder(u, MoveTo(40, 45));
  ASSERT_EQ(u.Path.Count(), 1);
  EXPECT_EQ(u.Path.At(0).x, 40);
  EXPECT_EQ(u.Path.At(0).y, 45);
  // Facing the goal at once; the angle is not brought into [0, 2pi).
  EXPECT_DOUBLE_EQ(u.Heading, std::atan(0.5) + std::numbers::pi);
  SetOrder(u, MoveTo(60, 40));
  EXPECT_DOUBLE_EQ(u.Heading, std::atan(-1.0));
  EXPECT_EQ(ReadFileBytes(LogFileName).find("path"), std::string::npos);
}

TEST_F(LiteWorldTest, WaitsBeforeAnObstacleUntilItIsFreed) {
  TUnit& u = Make(50, 50, Type(1, 100, 10));
  TUnit& block = Make(53, 50, Type());
  SetOrder(u, MoveTo(56, 50));
  RunUpdates(200);
  EXPECT_EQ(u.Cell.x, 52);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderMove);
  Vacate(block, 53, 50);
  block.Cell = {53, 80};
  Occupy(block, 53, 80);
  RunUpdates(200);
  EXPECT_EQ(u.CurrentOrder.Kind, OrderNone);
  EXPECT_EQ(u.Cell.x, 56);
}

TEST_F(LiteWorldTest, RouteRefreshEvery200ms) {
  TUnit& leader = Make(80, 50, Type());
  TUnit& follower = Make(50, 50, Type());
  SetOrder(leader, MoveTo(80, 90));
  SetOrder(follower, On(OrderFollow, leader));
  RunUpdates(1);
  const int64_t first = follower.LastPathTime;
  EXPECT_EQ(first, FrameClock.Now);
  RunUpdates(1, 200);
  EXPECT_EQ(follower.LastPathTime, first);
  RunUpdates(1, 1);
  EXPECT_EQ(follower.LastPathTime, FrameClock.Now);
}

}  // namespace
