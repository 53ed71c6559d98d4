// A small world for the input handlers: types, grid, path search, a log in a
// temporary directory, keys held through a fake key state, and the picking
// results (Hits) set by the tests themselves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FPlatform.h"
#include "input/FKeys.h"
#include "input/FSelection.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "support/TempDir.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

inline std::set<int> KeysDown;
inline bool FakeKeys(int vk) { return KeysDown.count(vk) != 0; }

enum Type { Soldier = 0, Worker = 1, Altar = 6 };

struct InputTest : ::testing::Test {
  TempWorkDir dir;  // orders log their routes

  void SetUp() override {
    OpenLog();
    static bool searchCreated = false;
    if (!searchCreated) CreatePathSearch(MapCells, MapCells);
    searchCreated = true;
    Platform.KeyDown = FakeKeys;
    KeysDown.clear();
    ResetWorld();
    ResetPointer();
    InstallSelectionHooks();
    UnitTypes.assign(7, TUnitAttributes{});
    auto type = [](TUnitAttributes& t, const char* name, int size, bool building) {
      t.name = name;
      t.model = building ? "AltarOfKings.mdx" : "zergling.mdx";
      t.size = size;
      t.hp = 100;
      t.speed = 10;
      t.isbuilding = building;
    };
    type(UnitTypes[Soldier], "Zergling", 1, false);
    type(UnitTypes[Worker], "Worker", 1, false);
    for (int i = 2; i < 6; ++i) type(UnitTypes[i], "Filler", 1, false);
    type(UnitTypes[Altar], "Altar", 8, true);
    UnitTypes[Worker].repairer = true;
    UnitTypes[Worker].buildings = {&UnitTypes[Altar]};
    InitMap(MapCells, MapCells);
    PlayerId = 1;
    FrameClock.Now = 100000;
  }
  void TearDown() override {
    Platform = HeadlessPlatform;
    UnitDied = nullptr;
    ResetWorld();
  }
  // A unit standing in cell (cx, cy).
  TUnit& Make(Type t, int owner, int cx, int cy) {
    return CreateUnit(cx * CellSize + 8, cy * CellSize + 8, UnitTypes[t], owner);
  }
  std::vector<int> SelectedIndices() const {
    std::vector<int> out;
    for (const TUnit* s : Selection)
      for (size_t i = 0; i < Units.size(); ++i)
        if (Units[i].get() == s) out.push_back(static_cast<int>(i));
    return out;
  }
  void Release(std::vector<int32_t> hits) {
    Mouse.Hits = std::move(hits);
    Mouse.Hovering = !Mouse.Hits.empty();
    LeftButtonDown();
    LeftButtonUp();
  }
};
