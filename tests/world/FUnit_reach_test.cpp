// Orders that land, played on the game's own unit types: attackers strike from
// every side and distance, workers finish and repair buildings, moves end on a
// free cell, and the grid and the drawn positions stay consistent throughout.
// FUnit_reach_lite_test.cpp runs the same tables on zabu-lite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "WorldFixture.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int UpdatesPerSecond = 60;  // 16 ms updates: 62.5 a second, rounded down for bounds

// The footprint of size s at cell c along one axis: [lo, hi].
struct TSpan {
  int32_t lo, hi;
};
TSpan Span(int32_t c, int32_t s) { return s <= 0 ? TSpan{c, c} : TSpan{c - s / 2, c - s / 2 + s - 1}; }

// Cells strictly between two units' footprints, the larger of the two axes:
// 0 when they touch, side by side or corner to corner.
int32_t Gap(TgridPoint a, int32_t sa, TgridPoint b, int32_t sb) {
  auto axis = [](TSpan p, TSpan q) { return std::max({0, q.lo - p.hi - 1, p.lo - q.hi - 1}); };
  return std::max(axis(Span(a.x, sa), Span(b.x, sb)), axis(Span(a.y, sa), Span(b.y, sb)));
}
int32_t Gap(const TUnit& a, const TUnit& b) { return Gap(a.Cell, a.Attributes.size, b.Cell, b.Attributes.size); }

class ReachTest : public WorldTest {
 protected:
  static void SetUpTestSuite() {
    if (!UnitTypes.empty()) return;
    LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
    LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
  }

  static const TUnitAttributes& Kind(const std::string& name) {
    for (const TUnitAttributes& t : UnitTypes)
      if (t.name == name) return t;
    throw std::runtime_error("no unit type " + name);
  }
  static const TAbility& Spell(const std::string& name) {
    for (const auto& a : Abilities)
      if (a->name == name) return *a;
    throw std::runtime_error("no ability " + name);
  }

  void Fresh() {
    ResetWorld();
    InitMap(MapCells, MapCells);
  }

  // Every live unit's footprint names it on the grid, every occupied tile
  // belongs to a live unit's footprint, and every unit is drawn within about
  // a cell of its grid cell and on the map. Empty when all holds.
  static std::string GridFault() {
    size_t covered = 0;
    for (const auto& p : Units) {
      const TUnit& u = *p;
      if (u.Dead) continue;
      const TSpan sx = Span(u.Cell.x, u.Attributes.size), sy = Span(u.Cell.y, u.Attributes.size);
      for (int32_t x = sx.lo; x <= sx.hi; ++x)
        for (int32_t y = sy.lo; y <= sy.hi; ++y) {
          if (!Map.Inside(x, y)) return u.Label + ": footprint off the grid";
          if (Map.Tile(x, y).Occupant != &u) return u.Label + ": a footprint cell names another unit";
          ++covered;
        }
    }
    size_t occupied = 0;
    for (const TMapTile& t : Map.Tiles) occupied += t.Occupied();
    if (occupied != covered) return "tiles occupied by nobody's footprint";
    return PositionFault();
  }

  // The drawn position of each unit, every update: within a cell of its cell, on the map.
  static std::string PositionFault() {
    for (const auto& p : Units) {
      const TUnit& u = *p;
      if (std::fabs(u.Position.x - (u.Cell.x * 16 + 8)) > 16 || std::fabs(u.Position.y - (u.Cell.y * 16 + 8)) > 16)
        return u.Label + " drawn more than a cell from its cell";
      if (u.Position.x < 0 || u.Position.y < 0 || u.Position.x >= MapCells * 16 || u.Position.y >= MapCells * 16)
        return u.Label + " drawn off the map";
    }
    return {};
  }

  // A cell at about distance d from c in direction a, moved outward until a
  // unit of the type can be placed there.
  static TgridPoint FreeCellToward(TgridPoint c, double a, double d, const TUnitAttributes& type) {
    for (;; d += 1) {
      const TgridPoint p{c.x + static_cast<int32_t>(std::lround(d * std::cos(a))),
                         c.y + static_cast<int32_t>(std::lround(d * std::sin(a)))};
      if (CanPlace(type.size, p.x, p.y)) return p;
    }
  }

  // Runs updates until done() holds or the game time runs out, checking the
  // drawn positions after every update.
  template <typename Done>
  static ::testing::AssertionResult RunUntil(Done done, double seconds) {
    const int limit = static_cast<int>(seconds * UpdatesPerSecond);
    for (int n = 0; n < limit; ++n) {
      RunUpdates(1);
      if (std::string f = PositionFault(); !f.empty()) return ::testing::AssertionFailure() << f;
      if (done()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not within " << seconds << " s";
  }
};

// Failures of a table, counted, with the first few rows that failed.
struct TFailures {
  int rows = 0;
  std::vector<std::string> failed;
  void Row(bool ok, const std::string& what) {
    ++rows;
    if (!ok) failed.push_back(what);
  }
  ::testing::AssertionResult Verdict() const {
    if (failed.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << failed.size() << " of " << rows << " rows failed, e.g.";
    for (size_t i = 0; i < failed.size() && i < 8; ++i) r << "\n  " << failed[i];
    return r;
  }
};

const char* const Attackers[] = {"Zergling", "Ultralisk", "Spitter", "Scout", "Drone"};
const char* const Targets[] = {"Zergling", "Ultralisk", "Supply Crate", "Altar of Kings"};

// An attacker sent at a target that stands still, from every side (every
// 22.5 degrees: on the axes, the diagonals and between) and from adjacent to
// 12 cells away, strikes within 10 s of game time, and strikes only where the
// two footprints touch.
TEST_F(ReachTest, AttackersStrikeFromEverySideAndDistance) {
  TFailures f;
  for (const char* a : Attackers)
    for (const char* t : Targets)
      for (int dir = 0; dir < 16; ++dir)
        for (const double d : {1.0, 4.0, 8.0, 12.0}) {
          Fresh();
          const TgridPoint tc{160, 160};
          TUnit& target = Make(tc.x, tc.y, Kind(t), 2);
          const int32_t targetSize = target.Attributes.size;
          const TgridPoint ac = FreeCellToward(tc, dir * Pi / 8, d, Kind(a));
          TUnit& attacker = Make(ac.x, ac.y, Kind(a), 1);
          const std::string row = std::string(a) + " at " + PointToStr(ac) + " on " + t + " at " + PointToStr(tc);
          SetOrder(attacker, On(OrderAttack, target));
          bool touching = true;
          const auto struck = RunUntil(
              [&] {
                if (attacker.LastStrikeTime == 0) return false;
                touching = Gap(attacker.Cell, attacker.Attributes.size, tc, targetSize) == 0;
                return true;
              },
              10);
          const std::string grid = GridFault();
          f.Row(struck && touching && grid.empty(), row + (struck ? "" : std::string(": ") + struck.message()) +
                                                        (touching ? "" : ": struck from afar") +
                                                        (grid.empty() ? "" : ": " + grid));
        }
  EXPECT_TRUE(f.Verdict());
}

// A fast attacker (a Scout under Speed and Frenzy: speed 17) on targets near
// each side and corner of the map: it strikes, drawn on the map throughout.
TEST_F(ReachTest, AFastAttackerNearTheEdgeStaysOnTheMap) {
  TFailures f;
  const int32_t lo = 7, hi = MapCells - 8;
  const TgridPoint places[] = {{lo, 160}, {hi, 160}, {160, lo}, {160, hi}, {lo, lo}, {hi, hi}, {lo, hi}, {hi, lo}};
  for (const TgridPoint tc : places)
    for (int dir = 0; dir < 8; ++dir) {
      Fresh();
      TUnit& target = Make(tc.x, tc.y, Kind("Zergling"), 2);
      const TgridPoint ac = FreeCellToward(tc, dir * Pi / 4, 6, Kind("Scout"));
      if (ac.x < 5 || ac.y < 5 || ac.x > MapCells - 6 || ac.y > MapCells - 6) continue;
      TUnit& scout = Make(ac.x, ac.y, Kind("Scout"), 1);
      scout.Speed += 5 + 3;
      SetOrder(scout, On(OrderAttack, target));
      const auto struck = RunUntil([&] { return scout.LastStrikeTime != 0; }, 10);
      const std::string grid = GridFault();
      f.Row(struck && grid.empty(), "Scout at " + PointToStr(ac) + " on " + PointToStr(tc) + ": " +
                                        (struck ? "" : std::string(struck.message())) + grid);
    }
  EXPECT_TRUE(f.Verdict());
}

// A wall of idle units between attacker and target: the route goes round it.
// zabu-lite has no path search: its units walk straight and wait at a wall.
TEST_F(ReachTest, AttackersGoRoundAWall) {
  if constexpr (LiteBuild) GTEST_SKIP() << "straight routes only";
  TFailures f;
  for (const char* a : Attackers)
    for (const int side : {-1, 1}) {
      Fresh();
      TUnit& target = Make(160, 160, Kind("Zergling"), 2);
      for (int y = 150; y <= 170; ++y) Make(160 + 6 * side, y, Kind("Drone"), 1);
      TUnit& attacker = Make(160 + 12 * side, 161, Kind(a), 1);
      SetOrder(attacker, On(OrderAttack, target));
      const auto struck = RunUntil([&] { return attacker.LastStrikeTime != 0; }, 15);
      const std::string grid = GridFault();
      f.Row(struck && Gap(attacker, target) == 0 && grid.empty(),
            std::string(a) + " from side " + std::to_string(side) +
                (struck ? "" : ": " + std::string(struck.message())) + grid);
    }
  EXPECT_TRUE(f.Verdict());
}

// A worker sent to a placed building from every side, 6 to 16 cells away,
// finishes it (alone, in the building's own time plus the walk), then idles.
TEST_F(ReachTest, WorkersFinishBuildingsFromEverySide) {
  TFailures f;
  for (const char* w : {"Zergling", "Drone"})
    for (const char* b : {"Supply Crate", "Altar of Kings"})
      for (int dir = 0; dir < 8; ++dir)
        for (const double d : {6.0, 11.0, 16.0}) {
          Fresh();
          TUnit& building = Make(160, 160, Kind(b), 1);
          const TgridPoint wc = FreeCellToward({160, 160}, dir * Pi / 4 + 0.3, d, Kind(w));
          TUnit& worker = Make(wc.x, wc.y, Kind(w), 1);
          SetOrder(worker, On(OrderBuild, building));
          const auto finished =
              RunUntil([&] { return !building.UnderConstruction; }, building.Attributes.buildingtime + 10);
          const bool full = building.HP == building.Attributes.hp;
          RunUpdates(1);
          const bool idle = worker.CurrentOrder.Kind == OrderNone;
          const std::string grid = GridFault();
          f.Row(finished && full && idle && grid.empty(), std::string(w) + " at " + PointToStr(wc) + " on " + b +
                                                              (finished ? "" : ": not finished") +
                                                              (idle ? "" : ": still busy") + grid);
        }
  EXPECT_TRUE(f.Verdict());
}

// A build order on a finished but damaged building repairs it to its type's
// hit points, then ends.
TEST_F(ReachTest, RepairRestoresADamagedBuilding) {
  TFailures f;
  for (const char* w : {"Zergling", "Drone"})
    for (const char* b : {"Supply Crate", "Altar of Kings"})
      for (int dir = 0; dir < 4; ++dir) {
        Fresh();
        TUnit& building = Make(160, 160, Kind(b), 1);
        building.UnderConstruction = false;
        building.HP = building.Attributes.hp;
        ApplyDamage(building, building.Attributes.hp / 2);
        const TgridPoint wc = FreeCellToward({160, 160}, dir * Pi / 2 + 0.5, 8, Kind(w));
        TUnit& worker = Make(wc.x, wc.y, Kind(w), 1);
        SetOrder(worker, On(OrderBuild, building));
        const auto repaired =
            RunUntil([&] { return worker.CurrentOrder.Kind == OrderNone; }, building.Attributes.buildingtime + 10);
        f.Row(repaired && building.HP == building.Attributes.hp && !building.UnderConstruction && !building.Dead,
              std::string(w) + " repairing " + b + " from " + PointToStr(wc) + ": HP " + std::to_string(building.HP));
      }
  EXPECT_TRUE(f.Verdict());
}

// A move, whatever the unit faces, ends with the unit idle on a free cell:
// on its goal when the goal is free (within its half size, as the arrival
// test has it), beside the unit holding it otherwise; no two units ever share
// a cell on the way.
TEST_F(ReachTest, MovesEndOnAFreeCell) {
  TFailures f;
  const TgridPoint offsets[] = {{2, 0}, {0, 2}, {3, 3}, {-5, 0}, {7, -12}, {-2, 1}};
  for (const char* type : {"Zergling", "Scout", "Ultralisk"})
    for (int facing = 0; facing < 8; ++facing)
      for (const TgridPoint g : offsets)
        for (const bool taken : {false, true}) {
          Fresh();
          const TgridPoint start{100, 100}, goal{start.x + g.x * 2, start.y + g.y * 2};
          TUnit& u = Make(start.x, start.y, Kind(type), 1);
          u.Heading = facing * Pi / 4;
          TUnit* holder = taken ? &Make(goal.x, goal.y, Kind("Drone"), 1) : nullptr;
          SetOrder(u, MoveTo(goal.x, goal.y));
          // The grid changes only when a unit changes cell: check it then
          // (a whole-map scan every update is what makes this table slow).
          std::string shared;
          std::vector<std::pair<int32_t, int32_t>> cells;
          const auto ended = RunUntil(
              [&] {
                std::vector<std::pair<int32_t, int32_t>> now;
                for (const auto& p : Units) now.emplace_back(p->Cell.x, p->Cell.y);
                if (shared.empty() && now != cells) shared = GridFault();
                cells = std::move(now);
                return u.CurrentOrder.Kind == OrderNone;
              },
              15);
          // A move's last waypoint is reached within the unit's half size.
          const int32_t slack = 1 + u.Attributes.size / 2;
          const bool placed = holder ? Gap(u, *holder) <= slack
                                     : std::abs(u.Cell.x - goal.x) <= slack && std::abs(u.Cell.y - goal.y) <= slack;
          f.Row(ended && placed && shared.empty() && !u.Moving,
                std::string(type) + " facing " + std::to_string(facing) + " to " + PointToStr(goal) +
                    (taken ? " (taken)" : "") + " ends at " + PointToStr(u.Cell) +
                    (ended ? "" : ": " + std::string(ended.message())) + (shared.empty() ? "" : ": " + shared));
        }
  EXPECT_TRUE(f.Verdict());
}

// Cases found in play, each once stuck for good: a route that turns before
// the target, approaches from higher x and from higher y.
TEST_F(ReachTest, AttacksFromPlay) {
  const TgridPoint starts[] = {{160, 163}, {167, 160}, {150, 171}};
  for (const TgridPoint s : starts) {
    SCOPED_TRACE(PointToStr(s));
    Fresh();
    TUnit& target = Make(150, 160, Kind("Zergling"), 2);
    TUnit& attacker = Make(s.x, s.y, Kind("Zergling"), 1);
    SetOrder(attacker, On(OrderAttack, target));
    EXPECT_TRUE(RunUntil([&] { return target.HP < target.Attributes.hp; }, 10));
    EXPECT_EQ(Gap(attacker, target), 0);
  }
}

// A facing east, B two cells north of it: A sent onto B's cell ends beside B,
// on a cell of its own.
TEST_F(ReachTest, AMoveOntoAnotherUnitEndsBesideIt) {
  TUnit& a = Make(100, 100, Kind("Zergling"), 1);
  TUnit& b = Make(100, 102, Kind("Zergling"), 1);
  SetOrder(a, MoveTo(100, 102));
  EXPECT_TRUE(RunUntil([&] { return a.CurrentOrder.Kind == OrderNone; }, 10));
  EXPECT_EQ(Map.At(100, 102).Occupant, &b);
  EXPECT_EQ(Gap(a, b), 0);
  EXPECT_EQ(GridFault(), "");
}

// Units sent to one cell in the same frame: one ends on it, the others near
// it, each on a cell of its own, and none keeps walking.
TEST_F(ReachTest, UnitsSentToOneCellShareItOut) {
  for (const int n : {2, 6}) {
    SCOPED_TRACE(n);
    Fresh();
    std::vector<TUnit*> units;
    for (int i = 0; i < n; ++i) units.push_back(&Make(90 + (i % 3) * 2, 90 + (i / 3) * 2, Kind("Zergling"), 1));
    for (TUnit* u : units) SetOrder(*u, MoveTo(110, 104));
    EXPECT_TRUE(RunUntil(
        [&] {
          return std::all_of(units.begin(), units.end(), [](TUnit* u) { return u->CurrentOrder.Kind == OrderNone; });
        },
        15));
    EXPECT_EQ(GridFault(), "");
    EXPECT_TRUE(Map.At(110, 104).Occupied());
    for (TUnit* u : units) EXPECT_LE(std::max(std::abs(u->Cell.x - 110), std::abs(u->Cell.y - 104)), 4);
  }
}

// The target walks 30 cells away after the first strike and stops there: the
// attacker strikes only where it touches the target, and follows it.
TEST_F(ReachTest, AnAttackerFollowsATargetThatWalksAway) {
  TUnit& target = Make(150, 160, Kind("Zergling"), 2);
  target.HP = target.MaxHP = 100000;
  target.Damage = 0;  // it does not strike back, so it is idle once it stops
  TUnit& attacker = Make(149, 160, Kind("Zergling"), 1);
  SetOrder(attacker, On(OrderAttack, target));
  RunUpdates(1);
  ASSERT_NE(attacker.LastStrikeTime, 0);
  SetOrder(target, MoveTo(180, 160));
  int strikes = 0;
  int64_t last = attacker.LastStrikeTime;
  EXPECT_TRUE(RunUntil(
      [&] {
        if (attacker.LastStrikeTime != last) {
          last = attacker.LastStrikeTime;
          ++strikes;
          EXPECT_EQ(Gap(attacker, target), 0) << "a strike from " << PointToStr(attacker.Cell);
        }
        return target.CurrentOrder.Kind == OrderNone && strikes >= 2;
      },
      30));
  EXPECT_EQ(target.Cell.x, 180);
}

// A leader walks off 50 cells and stops between two route refreshes: its
// follower catches up to within its 20 cells and stays there.
TEST_F(ReachTest, AFollowerCatchesUpWithALeaderThatStops) {
  TUnit& follower = Make(120, 160, Kind("Zergling"), 1);
  TUnit& leader = Make(150, 160, Kind("Zergling"), 1);
  SetOrder(follower, On(OrderFollow, leader));
  SetOrder(leader, MoveTo(200, 160));
  EXPECT_TRUE(RunUntil([&] { return leader.CurrentOrder.Kind == OrderNone && Gap(follower, leader) < 20; }, 30));
  const TgridPoint there = follower.Cell;
  RunUpdates(10 * UpdatesPerSecond);
  EXPECT_LT(Gap(follower, leader), 20);
  EXPECT_TRUE(SamePoint(follower.Cell, there)) << "moved on to " << PointToStr(follower.Cell);
  EXPECT_EQ(GridFault(), "");
}

// Cripple takes a Drone's damage below zero: its strikes do nothing, they
// never heal.
TEST_F(ReachTest, AStrikeNeverHeals) {
  TUnit& spitter = Make(100, 100, Kind("Spitter"), 2);
  TUnit& drone = Make(104, 100, Kind("Drone"), 1);
  TUnit& target = Make(105, 100, Kind("Zergling"), 2);
  spitter.MP = 1000;
  Cast(spitter, drone, Spell("Cripple"));
  ASSERT_LT(drone.Damage, 0);
  target.HP = 50;
  target.HPRegen = 0;
  SetOrder(drone, On(OrderAttack, target));
  RunUpdates(1);
  ASSERT_NE(drone.LastStrikeTime, 0);
  EXPECT_EQ(target.HP, 50);
}

// Damage to a unit already dead in the same update changes nothing: its cell,
// taken by another unit meanwhile, stays that unit's.
TEST_F(ReachTest, AUnitDiesOnce) {
  static int deaths = 0;
  deaths = 0;
  UnitDied = [](const TUnit&) { ++deaths; };
  TUnit& victim = Make(100, 100, Kind("Zergling"), 2);
  TUnit& other = Make(101, 100, Kind("Zergling"), 1);
  ApplyDamage(victim, 1000);
  ASSERT_TRUE(victim.Dead);
  Vacate(other, 101, 100);
  other.Cell = {100, 100};
  Occupy(other, 100, 100);
  ApplyDamage(victim, 10);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(Map.At(100, 100).Occupant, &other);
}

}  // namespace
