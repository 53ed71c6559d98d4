// A fresh world for each test: empty containers, an empty grid with the path
// search, a log in a temporary working directory, and a controlled clock.
#pragma once
#include <gtest/gtest.h>

#include <deque>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "support/TempDir.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

class WorldTest : public ::testing::Test {
 protected:
  TempWorkDir dir;
  std::deque<TUnitAttributes> types;  // units of zabu-lite refer to their type

  void SetUp() override {
    OpenLog();
    ResetWorld();
    UnitDied = nullptr;
    PlayerId = 1;
    FrameClock = TFrameClock{};
    FrameClock.Now = 100000;
    FrameClock.FrameTime = 16;
    InitMap(MapCells, MapCells);
    static bool searchCreated = false;
    if (!searchCreated) CreatePathSearch(MapCells, MapCells);
    searchCreated = true;
  }
  void TearDown() override {
    ResetWorld();
    UnitDied = nullptr;
  }

  TUnitAttributes& Type(int32_t size = 1, int32_t hp = 100, int32_t speed = 5) {
    TUnitAttributes t;
    t.name = "T" + std::to_string(types.size());
    t.model = "zergling.mdx";
    t.size = size;
    t.hp = hp;
    t.mp = 100;
    t.speed = speed;
    t.damage = 10;
    types.push_back(t);
    return types.back();
  }

  // A unit standing on cell (x, y).
  TUnit& Make(int32_t x, int32_t y, const TUnitAttributes& t, int32_t owner = 1) {
    return CreateUnit(x * 16 + 8, y * 16 + 8, t, owner);
  }

  static Order MoveTo(int32_t x, int32_t y) {
    Order o;
    o.Kind = OrderMove;
    o.Cell = {x, y};
    return o;
  }
  static Order On(uint8_t kind, TUnit& target) {
    Order o;
    o.Kind = kind;
    o.Target = &target;
    return o;
  }
};

// Runs n game updates, each dt ms later than the last.
inline void RunUpdates(int n, int32_t dt = 16) {
  for (int i = 0; i < n; ++i) {
    FrameClock.Now += dt;
    FrameClock.FrameTime = dt;
    UpdateGame();
  }
}
