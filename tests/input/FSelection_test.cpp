// Selection, orders and placement by mouse.
#include "input/FSelection.h"

#include "InputFixture.h"

namespace {

// Units 0-3: own soldiers in a row; 4: own altar; 5: enemy soldier; 6: own
// soldier far away (60 cells); 7: own worker.
struct SelectionRules : InputTest {
  // The base set-up must run first: it resets the world and fills the type table that Make reads.
  // Creation order then fixes each unit's index, and the tables below name units by that index.
  void SetUp() override {
    InputTest::SetUp();
    for (int i = 0; i < 4; ++i) Make(Soldier, 1, 100 + 2 * i, 100);
    Make(Altar, 1, 120, 120);
    Make(Soldier, 2, 104, 104);
    Make(Soldier, 1, 160, 100);
    Make(Worker, 1, 90, 100);
  }
};

// Each case puts a selection in place, fakes the held keys and the time of the last click, then
// presses and releases over the given hits and compares the selection left behind.
TEST_F(SelectionRules, ReleaseOverUnits) {
  struct Case {
    const char* what;
    std::vector<int> before;
    std::vector<int32_t> hits;
    std::set<int> keys;
    bool doubleClick;
    std::vector<int> after;
  };
  // Distances decide the same-type cases. From unit 1 at x = 102, units 0 and 2 are 2 cells away
  // and unit 3 is 4, while unit 6 at x = 160 is 58 away and stays out of the 40-cell reach.
  const Case cases[] = {
      {"plain click on one own unit", {3}, {1}, {}, false, {1}},
      {"box over own units and a building: no building", {}, {0, 1, 4}, {}, false, {0, 1}},
      {"box over one building alone selects it", {}, {4}, {}, false, {4}},
      {"click on an enemy selects it alone", {0, 1}, {5}, {}, false, {5}},
      {"box over an enemy and an own unit: own only", {}, {5, 2}, {}, false, {2}},
      {"Shift adds own non-building hits", {0}, {2, 3, 4}, {16}, false, {0, 2, 3}},
      {"Shift on the only selected unit removes it", {1}, {1}, {16}, false, {}},
      {"Shift with an enemy selected adds nothing", {5}, {2}, {16}, false, {5}},
      {"Shift with an empty selection adds", {}, {2}, {16}, false, {2}},
      {"Shift-click an enemy not selected: it alone", {0}, {5}, {16}, false, {5}},
      {"Shift-click a selected enemy: clears", {5}, {5}, {16}, false, {}},
      {"left Ctrl: same type within 40 cells, nearest first", {}, {1}, {162}, false, {1, 0, 2, 3}},
      {"right Ctrl is a plain click", {}, {1}, {163}, false, {1}},
      {"double click: same type near", {7}, {2}, {}, true, {2, 1, 3, 0}},
      {"Shift + Ctrl adds the same type without clearing", {7}, {3}, {16, 162}, false, {7, 3, 2, 1, 0}},
      {"Ctrl with an enemy first hit: own units of its type near it", {}, {5, 2}, {162}, false, {2, 1, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The selection is held twice, as the Selection list and as a Selected flag on each unit. Both
    // are reset and refilled together so that no case inherits state from the one before.
    Selection.clear();
    for (auto& u : Units) u->Selected = false;
    for (int i : c.before) {
      Selection.push_back(Units[i].get());
      Units[i]->Selected = true;
    }
    KeysDown = c.keys;
    // An age of 299 ms falls inside the double-click window. Zero lies 100000 ms back on the
    // fixture's clock, so that release counts as a single click.
    Mouse.LastClickTime = c.doubleClick ? FrameClock.Now - 299.0 : 0;
    Release(c.hits);
    const std::vector<int> got = SelectedIndices();
    // Units at the same distance from the clicked one may come in either
    // order: compare position by position through their distance.
    ASSERT_EQ(got.size(), c.after.size());
    // The sets check membership without regard to order; the loop below then checks the order, up
    // to ties.
    EXPECT_EQ(std::set<int>(got.begin(), got.end()), std::set<int>(c.after.begin(), c.after.end()));
    // Distances are taken from the first hit, so every case needs at least one.
    const TUnit& ref = *Units[c.hits.front()];
    // Both lists have the same length here, since the assertion above ends the test otherwise. For
    // a click on unit 2, units 1 and 3 are both 2 cells away and may swap places.
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(CellDistance(ref, *Units[got[k]]), CellDistance(ref, *Units[c.after[k]])) << "position " << k;
    // Every unit is checked, not just the selected ones, so a flag left set on a deselected unit
    // fails too.
    for (size_t i = 0; i < Units.size(); ++i)
      EXPECT_EQ(Units[i]->Selected, std::find(got.begin(), got.end(), static_cast<int>(i)) != got.end()) << i;
  }
}

TEST_F(SelectionRules, DoubleClickWindowIsStrictAndAThirdReleaseIsPlain) {
  // The hits stay in place for all three clicks; only the clock moves between them.
  Mouse.Hits = {2};
  Mouse.Hovering = true;
  Mouse.LastClickTime = FrameClock.Now - 300.0;  // 300 ms: not a double click
  LeftButtonDown();
  LeftButtonUp();
  EXPECT_EQ(SelectedIndices(), std::vector<int>{2});
  EXPECT_EQ(Mouse.LastClickTime, FrameClock.Now);
  // The first release stored 100000, so at 100299 the gap is 299 ms and the click is a double one.
  // It takes units 0 to 3; unit 6 is 56 cells from unit 2.
  FrameClock.Now += 299;
  LeftButtonDown();
  LeftButtonUp();
  EXPECT_EQ(SelectedIndices().size(), 4u);
  EXPECT_EQ(Mouse.LastClickTime, 0);  // reset by the double click
  // Only 10 ms have passed, but the stored time is now 0, so the gap is 100309 ms and the click
  // selects unit 2 alone.
  FrameClock.Now += 10;
  LeftButtonDown();
  LeftButtonUp();
  EXPECT_EQ(SelectedIndices(), std::vector<int>{2});
}

TEST_F(SelectionRules, ABareGroundClickChangesOnlyTheDragAndTheClickTime) {
  Selection = {Units[0].get()};
  Units[0]->Selected = true;
  // With no hits, Release also turns Hovering off, which makes this a click on bare ground.
  Release({});
  EXPECT_EQ(SelectedIndices(), std::vector<int>{0});
  EXPECT_FALSE(Mouse.Dragging);
  EXPECT_EQ(Mouse.LastClickTime, FrameClock.Now);
}

TEST_F(InputTest, ABoxOverTwentyOwnUnitsSelectsTheFirstTwelve) {
  std::vector<int32_t> hits;
  for (int i = 0; i < 20; ++i) {
    Make(Soldier, 1, 50 + 2 * i, 50);
    // Hits carry unit ids. In a freshly reset world they match the creation order, so the loop
    // counter serves as the id.
    hits.push_back(i);
  }
  Release(hits);
  std::vector<int> first12(12);
  for (int i = 0; i < 12; ++i) first12[i] = i;
  EXPECT_EQ(SelectedIndices(), first12);
}

TEST_F(InputTest, PressStartsTheBoxWithTheNormalCursor) {
  Mouse.X = 30;
  Mouse.Y = 40;
  // A cursor other than the normal one is set first, so that the check below can see the press
  // change it.
  Mouse.Kind = CursorTargeting;
  LeftButtonDown();
  EXPECT_TRUE(Mouse.Dragging);
  EXPECT_EQ(Mouse.DragStartX, 30);
  EXPECT_EQ(Mouse.DragStartY, 40);
  EXPECT_EQ(Mouse.Kind, CursorNormal);
}

TEST_F(InputTest, TargetingReleaseCastsTheSecondSpellOrNothingWithoutACaster) {
  TAbility heal;
  heal.name = "Speed";
  heal.target = "Friendly";
  heal.range = 20;
  heal.speed = 5;
  heal.duration = 10;
  // The first spell slot is null, so the effect checked below can only come from the second.
  UnitTypes[Soldier].spells = {nullptr, &heal};
  TUnit& caster = Make(Soldier, 1, 100, 100);
  TUnit& target = Make(Soldier, 1, 103, 100);
  Mouse.AbilityTargeting = true;
  Release({1});  // empty selection: no caster
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_EQ(target.Speed, 10);
  Selection = {&caster};
  // The release without a caster has already ended targeting, so it must be switched on again.
  Mouse.AbilityTargeting = true;
  Release({1});
  EXPECT_FALSE(Mouse.AbilityTargeting);
  // Base speed 10 plus the spell's 5. The target stands 3 cells from the caster, within the range
  // of 20.
  EXPECT_EQ(target.Speed, 15);
  EXPECT_EQ(SelectedIndices(), std::vector<int>{0});  // the cast does not select
}

TEST_F(InputTest, RightClickBuildsOrdersForEverySelectedNonBuilding) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  TUnit& b = Make(Worker, 1, 102, 100);
  TUnit& altar = Make(Altar, 1, 120, 120);
  TUnit& enemy = Make(Soldier, 2, 110, 110);
  Selection = {&a, &b, &altar};
  struct Case {
    const char* what;
    std::vector<int32_t> hits;
    uint8_t kindA, kindB;
    // The unit that b's order should point at; null when the click is on the ground.
    const TUnit* target;
  };
  const Case cases[] = {
      {"ground: everyone moves to the cell", {}, OrderMove, OrderMove, nullptr},
      {"an enemy: everyone attacks", {3}, OrderAttack, OrderAttack, &enemy},
      {"an own building: the repairer builds, the soldier follows", {2}, OrderFollow, OrderBuild, &altar},
      {"an own soldier: the others follow, itself moves", {0}, OrderMove, OrderFollow, &a},
  };
  // The cases run one after another on the same units. Shift is not held, so each click replaces
  // the order left by the previous one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mouse.Hits = c.hits;
    Mouse.Hovering = !c.hits.empty();
    Mouse.GroundX = 1700;
    Mouse.GroundY = 1750;
    RightButtonDown();
    EXPECT_EQ(a.CurrentOrder.Kind, c.kindA);
    EXPECT_EQ(b.CurrentOrder.Kind, c.kindB);
    if (c.kindA == OrderMove) {
      // World coordinates divide down to cells of 16: 1700 gives 106 and 1750 gives 109.
      EXPECT_TRUE(SamePoint(a.CurrentOrder.Cell, TgridPoint{1700 / 16, 1750 / 16}));
    }
    if (c.target && c.kindB != OrderMove) {
      EXPECT_EQ(b.CurrentOrder.Target, c.target);
    }
    // The altar is part of the selection in every case, yet it gets no order.
    EXPECT_EQ(altar.CurrentOrder.Kind, OrderNone);
  }
}

TEST_F(InputTest, ShiftRightClicksQueueBehindABusyUnitUpToTheLimit) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  Selection = {&a};
  KeysDown = {16};
  Mouse.GroundX = 2000;
  Mouse.GroundY = 2000;
  RightButtonDown();  // idle: replaces
  EXPECT_EQ(a.CurrentOrder.Kind, OrderMove);
  EXPECT_EQ(a.Orders.Count(), 0);
  for (int i = 0; i < 20; ++i) {
    // Each click lands two cells further right than the last.
    Mouse.GroundX += 32;
    RightButtonDown();
  }
  EXPECT_EQ(a.Orders.Count(), 20);
  EXPECT_TRUE(Warning.Text.empty());
  // One order is being carried out and 20 are waiting. This further click leaves the queue as it
  // was and sets the warning.
  RightButtonDown();
  EXPECT_EQ(a.Orders.Count(), 20);
  EXPECT_EQ(Warning.Text, "Can't memorize a new order");
}

TEST_F(InputTest, RightClickIgnoredWhileDraggingOrOffTheMapAndCancelsPlacement) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  Selection = {&a};
  Mouse.Dragging = true;
  RightButtonDown();
  EXPECT_EQ(a.CurrentOrder.Kind, OrderNone);
  Mouse.Dragging = false;
  // One negative coordinate is enough to put the point off the map, although the other is valid.
  Mouse.GroundX = -1;
  Mouse.GroundY = 500;
  RightButtonDown();
  EXPECT_EQ(a.CurrentOrder.Kind, OrderNone);
  // The ground point is still off the map, so cancelling placement does not depend on where the
  // pointer is.
  Mouse.Placing = true;
  RightButtonDown();
  EXPECT_FALSE(Mouse.Placing);
  EXPECT_EQ(a.CurrentOrder.Kind, OrderNone);
}

// Targeting ends on a right click as placement does: no order, the normal
// cursor, and the next left click selects instead of casting.
TEST_F(InputTest, RightClickCancelsAbilityTargeting) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  TUnit& friendUnit = Make(Soldier, 1, 104, 100);
  Selection = {&a};
  a.Selected = true;
  Mouse.AbilityTargeting = true;
  Mouse.Kind = CursorTargeting;
  Mouse.GroundX = 2000;
  Mouse.GroundY = 2000;
  RightButtonDown();
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_EQ(Mouse.Kind, CursorNormal);
  EXPECT_EQ(a.CurrentOrder.Kind, OrderNone);
  Release({friendUnit.Id});
  EXPECT_EQ(SelectedIndices(), std::vector<int>{1});  // a selection, not a cast
  // Release left the friendly unit under the pointer, and it is now also the selected one.
  RightButtonDown();                                  // targeting off: an order again (on itself: a move)
  EXPECT_EQ(friendUnit.CurrentOrder.Kind, OrderMove);
}

TEST_F(InputTest, PlacementOnAFreeSpotCreatesTheBuildingAndTheBuildOrder) {
  // The worker belongs to side 2 while the player is side 1, so the owner check below tells the
  // builder's side from the player's.
  TUnit& w = Make(Worker, 2, 100, 100);
  Selection = {&w};
  Mouse.Placing = true;
  Mouse.GroundX = 64 * 40 + 10;
  // The point snaps down to a multiple of 64, even from the last pixel: 2687 becomes 2624, which
  // is cell 164, and 2570 becomes 2560, cell 160.
  Mouse.GroundY = 64 * 41 + 63;
  LeftButtonDown();
  EXPECT_FALSE(Mouse.Placing);
  ASSERT_EQ(Units.size(), 2u);
  const TUnit& b = *Units[1];
  EXPECT_EQ(b.Attributes.name, "Altar");
  EXPECT_EQ(b.Owner, 2);  // the builder's side
  EXPECT_TRUE(SamePoint(b.Cell, TgridPoint{160, 164}));
  EXPECT_EQ(w.CurrentOrder.Kind, OrderBuild);
  EXPECT_EQ(w.CurrentOrder.Target, &b);
  EXPECT_FALSE(Mouse.Dragging);  // the press did not start a box
}

TEST_F(InputTest, PlacementOnABlockedSpotWarnsAndStaysOn) {
  TUnit& w = Make(Worker, 1, 160, 164);  // stands on the footprint
  Selection = {&w};
  Mouse.Placing = true;
  // This snaps to the same cell, (160, 164), as in the test above, where the worker now stands.
  Mouse.GroundX = 64 * 40 + 10;
  Mouse.GroundY = 64 * 41 + 10;
  LeftButtonDown();
  EXPECT_TRUE(Mouse.Placing);
  EXPECT_EQ(Units.size(), 1u);
  EXPECT_EQ(Warning.Text, "Cannot build there !");
  EXPECT_EQ(Warning.Time, FrameClock.Now);
}

TEST_F(InputTest, PlacementWithAnEmptySelectionLeavesPlacementMode) {
  Mouse.Placing = true;
  // The point is a valid one on the map, so the missing builder is what ends placement.
  Mouse.GroundX = Mouse.GroundY = 2000;
  LeftButtonDown();
  EXPECT_FALSE(Mouse.Placing);
  EXPECT_TRUE(Units.empty());
}

// A death anywhere (the fixture installs the selection hooks, as start-up
// does) ends placement and ability targeting and clears the scroll arrows.
TEST_F(InputTest, ADeathCancelsPlacementAndTargeting) {
  // One pass per mode, so that each is seen to be cancelled without the other being on.
  for (const bool placing : {true, false}) {
    TUnit& victim = Make(Soldier, 2, placing ? 50 : 60, 50);
    Mouse.Placing = placing;
    Mouse.AbilityTargeting = !placing;
    SetCursorKind(CursorTargeting, true, false, true, false);
    // The damage exceeds the 100 hit points. The checks follow without a game update, so the
    // cancelling must happen within this call.
    ApplyDamage(victim, 1000);
    EXPECT_FALSE(Mouse.Placing);
    EXPECT_FALSE(Mouse.AbilityTargeting);
    EXPECT_EQ(Mouse.Kind, CursorNormal);
    EXPECT_FALSE(Mouse.ScrollLeft || Mouse.ScrollUp);
  }
}

// The picking pass ran, then the update removed a unit earlier in the list:
// a left click still selects the unit under the pointer, a right click
// attacks it, and a unit removed meanwhile is neither selected nor attacked.
TEST_F(InputTest, AClickAfterADeathActsOnTheUnitUnderThePointer) {
  TUnit& early = Make(Soldier, 2, 40, 40);
  TUnit& own = Make(Soldier, 1, 50, 50);
  TUnit& hovered = Make(Soldier, 2, 60, 50);
  Make(Soldier, 2, 70, 50);  // moves into hovered's place in the list
  // The id is copied before any death, as the picking pass would have left it.
  const std::vector<int32_t> hit = {hovered.Id};
  ApplyDamage(early, 1000);
  // The update removes the dead unit and moves the later ones down: hovered goes from index 2 to
  // 1, so its old index would name another unit.
  UpdateGame();
  Release(hit);
  ASSERT_EQ(Selection.size(), 1u);
  EXPECT_EQ(Selection.front(), &hovered);

  ClearSelection();
  // This is the player's only soldier, so the result is the same whether the click counts as
  // single or double.
  Release({own.Id});
  // The hits are set directly, because Release would also click with the left button and change
  // the selection.
  Mouse.Hits = hit;
  Mouse.Hovering = true;
  RightButtonDown();
  EXPECT_EQ(own.CurrentOrder.Kind, OrderAttack);
  EXPECT_EQ(own.CurrentOrder.Target, &hovered);

  ApplyDamage(hovered, 1000);
  UpdateGame();
  // The id no longer matches a unit in the list, although Hovering is on and Hits is not empty.
  Release(hit);
  EXPECT_EQ(Selection.size(), 1u);  // nothing under the pointer any more: unchanged
  EXPECT_EQ(Selection.front(), &own);
}

}  // namespace
