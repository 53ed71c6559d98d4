// The battlefield overlay's decisions: side colours, which units carry a
// health bar, where orders lead, the minimap's place and mapping, and the
// minimap press that moves the view.
#include "render/FOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/FLogs.h"
#include "display/FResolution.h"
#include "map/Fmap.h"
#include "render/FView.h"
#include "support/TempDir.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

TEST(SideColours, LocalSideFirstOthersByTheirNumber) {
  struct Case {
    int32_t owner, local, index;
  };
  const Case cases[] = {
      {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {WildTeam, 1, 7},  // the host's view
      {2, 2, 0}, {1, 2, 1}, {3, 2, 2}, {WildTeam, 2, 7},  // player 2 sees player 1 in its own blue
      {5, 5, 0}, {1, 5, 4}, {9, 2, 1},                    // 9 shares player 1's entry
  };
  for (const Case& c : cases)
    EXPECT_EQ(SideColourIndex(c.owner, c.local), c.index) << c.owner << " seen by " << c.local;
  // Eight consecutive sides, the local one among them, never share a colour.
  for (int32_t local = 1; local <= 9; ++local)
    for (int32_t first = std::max(WildTeam, local - 7); first <= local; ++first) {
      std::set<int> seen;
      for (int32_t owner = first; owner < first + SideColourCount; ++owner) seen.insert(SideColourIndex(owner, local));
      EXPECT_EQ(seen.size(), size_t(SideColourCount)) << "local " << local << ", sides from " << first;
    }
  // The local side is the red the team-colour layer always had.
  const TSideColour own = SideColour(3, 3);
  EXPECT_EQ(own.R, 1);
  EXPECT_EQ(own.G, 0);
  EXPECT_EQ(own.B, 0);
}

struct OverlayTest : ::testing::Test {
  TempWorkDir dir;
  TUnitAttributes type;
  void SetUp() override {
    OpenLog();
    ResetWorld();
    InitMap(MapCells, MapCells);
    PlayerId = 1;
    type.name = "Zergling";
    type.model = "zergling.mdx";
    type.size = 1;
    type.hp = 100;
    type.speed = 5;
    type.modelscale = 6;
  }
  void TearDown() override { ResetWorld(); }
  TUnit& Make(int32_t cx, int32_t cy, int32_t owner = 1) {
    return CreateUnit(cx * CellSize + 8, cy * CellSize + 8, type, owner);
  }
};

TEST_F(OverlayTest, WhoCarriesAHealthBar) {
  TUnit& u = Make(10, 10);
  struct Case {
    const char* what;
    double hp;
    bool selected, alt, dead, shows;
    double fraction;
  };
  const Case cases[] = {
      {"whole, not selected", 100, false, false, false, false, 1},
      {"damaged", 25, false, false, false, true, 0.25},
      {"selected", 100, true, false, false, true, 1},
      {"Alt held", 100, false, true, false, true, 1},
      {"dead", -5, true, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u.HP = c.hp;
    u.Selected = c.selected;
    u.Dead = c.dead;
    EXPECT_EQ(ShowsHealthBar(u, c.alt), c.shows);
    EXPECT_DOUBLE_EQ(HealthFraction(u), c.fraction);
  }
  u.Dead = false;
  u.MaxHP = 0;
  EXPECT_EQ(HealthFraction(u), 0);
  // Wider for a larger model: the bar follows the circle's size.
  TUnit& big = Make(20, 20);
  big.Attributes.modelscale = 18;
  EXPECT_GT(HealthBarWorldWidth(big), HealthBarWorldWidth(u));
}

TEST_F(OverlayTest, OrderPointsFollowTheCurrentOrderThenTheQueue) {
  TUnit& u = Make(10, 10);
  TUnit& enemy = Make(40, 40, 2);
  EXPECT_TRUE(OrderPoints(u).empty());  // idle
  Order move;
  move.Kind = OrderMove;
  move.Cell = {20, 10};
  u.CurrentOrder = move;  // as SetOrder leaves it, without a route
  Order attack;
  attack.Kind = OrderAttack;
  attack.Target = &enemy;
  u.Orders.Push(attack);
  move.Cell = {5, 30};
  u.Orders.Push(move);
  const auto points = OrderPoints(u);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].X, 20 * 16 + 8);
  EXPECT_EQ(points[0].Y, 10 * 16 + 8);
  EXPECT_EQ(points[1].X, enemy.Position.x);  // where the target stands now
  EXPECT_EQ(points[1].Y, enemy.Position.y);
  EXPECT_EQ(points[2].X, 5 * 16 + 8);
  EXPECT_EQ(points[2].Y, 30 * 16 + 8);
  ApplyDamage(enemy, 1000);  // a dead target leads nowhere
  EXPECT_EQ(OrderPoints(u).size(), 2u);
}

TEST(OrderMarkers, ShrinkAndExpireAndKeepTheNewest) {
  OrderMarkers.clear();
  AddOrderMarker(100, 200, false, 1000);
  EXPECT_EQ(OrderMarkerScale(OrderMarkers[0], 1000), 1);
  EXPECT_DOUBLE_EQ(OrderMarkerScale(OrderMarkers[0], 1000 + OrderMarkerLifetime / 2), 0.5);
  ExpireOrderMarkers(1000 + OrderMarkerLifetime - 1);
  EXPECT_EQ(OrderMarkers.size(), 1u);
  ExpireOrderMarkers(1000 + OrderMarkerLifetime);
  EXPECT_TRUE(OrderMarkers.empty());
  for (size_t i = 0; i < MaxOrderMarkers + 5; ++i) AddOrderMarker(double(i), 0, true, 2000);
  ASSERT_EQ(OrderMarkers.size(), MaxOrderMarkers);
  EXPECT_EQ(OrderMarkers.front().X, 5);
  EXPECT_EQ(OrderMarkers.back().X, double(MaxOrderMarkers + 4));
  OrderMarkers.clear();
}

TEST(Minimap, PlaceAndMapping) {
  const TMinimapRect r = MinimapRect(1600, 1200);
  EXPECT_EQ(r.Size, 300);
  EXPECT_EQ(r.Left, 1600 - 12 - 300);
  EXPECT_EQ(r.Top, 1200 - 12 - 300);
  const TMinimapRect small = MinimapRect(800, 600);
  EXPECT_EQ(small.Size, 150);
  EXPECT_EQ(small.Left, 800 - 6 - 150);
  EXPECT_TRUE(InMinimap(r, r.Left, r.Top));
  EXPECT_FALSE(InMinimap(r, r.Left - 1, r.Top));
  EXPECT_FALSE(InMinimap(r, r.Left + r.Size, r.Top));
  EXPECT_FALSE(InMinimap(MinimapRect(0, 0), 0, 0));
  // The map's lower-left corner (world) is the minimap's bottom-left (pixels).
  const TWorldPoint corner = WorldToMinimap(r, 0, 0, 5120, 5120);
  EXPECT_EQ(corner.X, r.Left);
  EXPECT_EQ(corner.Y, r.Top + r.Size);
  const TWorldPoint middle = MinimapToWorld(r, r.Left + 150, r.Top + 75, 5120, 5120);
  EXPECT_EQ(middle.X, 2560);
  EXPECT_EQ(middle.Y, 3840);
  const TWorldPoint back = WorldToMinimap(r, middle.X, middle.Y, 5120, 5120);
  EXPECT_EQ(back.X, r.Left + 150);
  EXPECT_EQ(back.Y, r.Top + 75);
}

TEST_F(OverlayTest, MinimapPressMovesTheViewOnly) {
  const TViewportSize saved = ViewportSize;
  ViewportSize = {1600, 1200};
  Camera.CenterX = 2560;
  Camera.CenterY = 2560;
  const TMinimapRect r = MinimapRect(1600, 1200);
  EXPECT_FALSE(MinimapPress(r.Left - 1, r.Top + 10));
  EXPECT_EQ(Camera.CenterX, 2560);
  // A quarter from the left, a quarter from the top: (1280, 3840) on the map.
  EXPECT_TRUE(OverMinimap(r.Left + 75, r.Top + 75));
  EXPECT_TRUE(MinimapPress(r.Left + 75, r.Top + 75));
  EXPECT_EQ(Camera.CenterX, 1280);
  EXPECT_EQ(Camera.CenterY, 3840);
  // Near a corner the view stops where the camera may go.
  EXPECT_TRUE(MinimapPress(r.Left, r.Top + r.Size - 1));
  EXPECT_EQ(Camera.CenterX, 1024);
  EXPECT_EQ(Camera.CenterY, 832);
  ViewportSize = saved;
}

}  // namespace
