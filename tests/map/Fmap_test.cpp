/*
 * Checks which grid cells a unit covers, and how occupying, vacating, placing and standing treat
 * them inside the map and across its edge. The tests share the global Map, so a table whose rows
 * need an empty grid calls InitMap again for each one. Make puts a unit on the map; OccupiedCells
 * then reads the grid back as a set to compare with the rectangle from Square.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "world/WorldFixture.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

// Scans the whole grid, not just the expected area, so a cell marked by mistake elsewhere also
// fails the comparison.
CellSet OccupiedCells() {
  CellSet cells;
  for (int x = 0; x < Map.Width; ++x)
    for (int y = 0; y < Map.Height; ++y)
      if (Map.Tile(x, y).Occupied()) cells.insert({x, y});
  return cells;
}

CellSet Square(int x0, int y0, int x1, int y1) {
  CellSet cells;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) cells.insert({x, y});
  return cells;
}

class MapTest : public WorldTest {};

TEST_F(MapTest, InitialTiles) {
  EXPECT_EQ(Map.Width, MapCells);
  EXPECT_EQ(Map.Height, MapCells);
  const TMapTile& t = Map.At(MapCells - 1, 0);
  EXPECT_STREQ(t.Terrain, "grass");
  EXPECT_EQ(t.Value, 1);
  EXPECT_TRUE(t.Flag);
  EXPECT_FALSE(t.Occupied());
  EXPECT_EQ(t.Occupant, nullptr);
}

TEST_F(MapTest, FootprintsBySize) {
  struct Case {
    int size;
    CellSet cells;
  };
  // A footprint starts size / 2 cells below the given cell, so even sizes lean to the low side:
  // size 4 at 10 starts at 10 - 2 = 8 and ends at 11.
  const Case cases[] = {
      {0, Square(10, 10, 10, 10)},  // the cell itself is always covered
      {1, Square(10, 10, 10, 10)}, {2, Square(9, 9, 10, 10)}, {3, Square(9, 9, 11, 11)}, {4, Square(8, 8, 11, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    InitMap(MapCells, MapCells);
    TUnit& u = Make(10, 10, Type(c.size));
    EXPECT_EQ(OccupiedCells(), c.cells);
    for (auto [x, y] : c.cells) EXPECT_EQ(Map.Tile(x, y).Occupant, &u);
    Vacate(u, 10, 10);
    EXPECT_TRUE(OccupiedCells().empty());
  }
}

TEST_F(MapTest, CanPlaceStopsAtAnyOccupiedCell) {
  // Size 3 at (10, 10) covers 9..11 both ways; the last two blockers lie just outside that square.
  const std::pair<int, int> blockers[] = {{9, 9}, {11, 11}, {10, 10}, {9, 11}, {12, 10}, {8, 8}};
  const bool expected[] = {false, false, false, false, true, true};
  for (size_t i = 0; i < std::size(blockers); ++i) {
    SCOPED_TRACE(i);
    InitMap(MapCells, MapCells);
    Make(blockers[i].first, blockers[i].second, Type(1));
    EXPECT_EQ(CanPlace(3, 10, 10), expected[i]);
  }
}

TEST_F(MapTest, CanPlaceOutsideTheGridIsFalse) {
  const int last = MapCells - 1;
  struct Case {
    int size, x, y;
    bool free;
  };
  // Size 4 at last - 1 covers last - 3..last and fits; one cell further it would need last + 1.
  const Case cases[] = {
      {1, 0, 0, true},         {3, 1, 1, true},       {3, 0, 5, false},  {3, 5, 0, false},
      {4, last - 1, 10, true}, {4, last, 10, false},  {2, 0, 10, false}, {1, -1, 5, false},
      {1, 5, MapCells, false}, {0, last, last, true}, {0, -3, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " at " << c.x << "," << c.y);
    EXPECT_EQ(CanPlace(c.size, c.x, c.y), c.free);
  }
}

TEST_F(MapTest, OtherAccessOutsideTheGridIsARangeError) {
  TUnitAttributes& big = Type(3);
  TUnit& u = Make(20, 20, big);
  // Size 3 at x = 0 covers -1..1, partly on the map, so the range check has to come before any
  // cell is written.
  EXPECT_THROW(Occupy(u, 0, 5), std::out_of_range);
  EXPECT_THROW(Vacate(u, MapCells, 5), std::out_of_range);
  EXPECT_THROW(CanStandAt(u, 5, -1), std::out_of_range);
  EXPECT_THROW(Map.At(MapCells, 0), std::out_of_range);
  try {
    Occupy(u, -1, 5);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Range check error");
  }
  // Nothing changed by the refused calls.
  EXPECT_EQ(OccupiedCells(), Square(19, 19, 21, 21));
}

TEST_F(MapTest, CanStandAtCountsOwnCellsAsFree) {
  TUnit& u = Make(10, 10, Type(3));
  Make(13, 10, Type(1));
  EXPECT_TRUE(CanStandAt(u, 10, 10));
  EXPECT_TRUE(CanStandAt(u, 11, 10));   // reaches x = 12: own cells and free ones
  EXPECT_FALSE(CanStandAt(u, 12, 10));  // reaches x = 13, the other unit
  EXPECT_TRUE(CanStandAt(u, 10, 12));
  TUnit& flat = Make(30, 30, Type(0));
  EXPECT_TRUE(CanStandAt(flat, 10, 10));  // size 0: never blocked
}

TEST_F(MapTest, CellDistanceRounds) {
  struct Case {
    int ax, ay, bx, by, d;
  };
  // Straight-line distance to the nearest whole cell: (10, 10) to (7, 8) is the root of 13, about
  // 3.6, so 4.
  const Case cases[] = {{0, 0, 3, 4, 5}, {0, 0, 1, 1, 1}, {5, 5, 5, 5, 0}, {10, 10, 7, 8, 4}, {0, 0, 2, 2, 3}};
  for (const Case& c : cases) {
    TUnitAttributes& t = Type(0);
    TUnit a(c.ax * 16, c.ay * 16, t, 1), b(c.bx * 16, c.by * 16, t, 1);
    EXPECT_EQ(CellDistance(a, b), c.d) << c.ax << "," << c.ay << " to " << c.bx << "," << c.by;
  }
}

}  // namespace
