// The protocol against the game's own world and console.
#include "NetFixture.h"
#include "base/FConsole.h"
#include "map/Fmap.h"
#include "world/FUnitLoad.h"

namespace {

// Units, map, types and console lines are globals, so they are set up afresh for each test. The
// base SetUp runs first, so that pointing NetWorld at GameNetWorld has the last word.
class GameWorld : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    NetWorld = GameNetWorld;
    ResetWorld();
    UnitTypes.clear();
    // Tests name a type by its index here, not by its size: type 1 is size 3 and type 3 is size 0,
    // so the order must stay.
    for (int32_t size : {1, 3, 2, 0, INT32_MAX}) {
      TUnitAttributes t;
      t.name = "Type" + std::to_string(size);
      t.model = "zergling.mdx";
      t.hp = 1000;
      t.size = size;
      UnitTypes.push_back(t);
    }
    InitMap(MapCells, MapCells);
    PlayerId = 1;
    ConsoleLines.fill("");
  }
  void TearDown() override {
    ResetWorld();
    UnitTypes.clear();
    NetTest::TearDown();
  }
};

TEST_F(GameWorld, UnitsAreCreatedOnlyWhereTheirFootprintFitsTheMap) {
  struct TCase {
    int32_t x, y, type;
    bool fits;
  };
  // A position is divided by 16 to get its cell, and the whole footprint must lie in 0..319. Type
  // 4 at 2560 is cell 160, mid-map, so its size alone refuses it, and the bounds arithmetic must
  // cope with INT32_MAX.
  const std::vector<TCase> cases = {
      {8, 8, 0, true},                            // size 1 in cell (0, 0)
      {-15, 0, 0, true},                          // -15 div 16 is 0: still cell 0
      {-16, 0, 0, false},                         // cell -1
      {5119, 5119, 0, true},                      // cell (319, 319)
      {5120, 8, 0, false},                        // cell 320
      {8, 5120, 0, false},    {16, 16, 1, true},  // size 3 at (1, 1): cells 0..2
      {8, 8, 1, false},                           // size 3 at (0, 0) reaches cell -1
      {5088, 5088, 1, true},                      // size 3 at (318, 318): 317..319
      {5104, 5104, 1, false},                     // (319, 319) reaches 320
      {16, 16, 2, true},                          // size 2 at (1, 1): 0..1
      {8, 8, 2, false},                           // size 2 at (0, 0) reaches -1
      {5119, 5119, 2, true},                      // size 2 at (319, 319): 318..319
      {8, 8, 3, true},                            // size 0: the cell alone
      {2560, 2560, 4, false},                     // a size larger than the map
      {8, 8, 5, false},                           // no such type
      {8, 8, -1, false},      {INT32_MIN, INT32_MAX, 0, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GameNetWorld.CanCreateUnit(c.x, c.y, c.type), c.fits) << c.x << ", " << c.y << " type " << c.type;
}

TEST_F(GameWorld, ACopyAloneCreatesTheUnitAfterTwoPolls) {
  StartNetwork();
  EXPECT_EQ(ConsoleLines[0], "8 bytes sent to 127.0.0.1");
  EXPECT_EQ(ConsoleLines[3], "Array of clients created");
  EXPECT_EQ(ConsoleLines[4], "Connected");
  // Deliberately wrong, to show that the start-up notice coming back through the socket sets it to
  // 1.
  PlayerId = 7;
  ASSERT_EQ(PollSome(), 1);
  EXPECT_EQ(PlayerId, 1);

  // The first poll takes the request and sends the relay; the second reads that relay and creates
  // the unit. 37 / 16 is 2, hence cell (2, 0).
  SendCreateUnitRequest(37, 5, 0, ClientNumber + 1);
  ASSERT_EQ(PollSome(), 1);
  EXPECT_TRUE(Units.empty());
  ASSERT_EQ(PollSome(), 1);
  ASSERT_EQ(Units.size(), 1u);
  EXPECT_EQ(Units[0]->Owner, 1);
  EXPECT_EQ(Units[0]->Cell.x, 2);
  EXPECT_EQ(Units[0]->Cell.y, 0);
  EXPECT_TRUE(Map.Tile(2, 0).Occupied());

  // Placed at once, even where something already stands.
  SendCreateUnitRequest(37, 5, 0, 2);
  PollSome();
  PollSome();
  EXPECT_EQ(Units.size(), 2u);

  SendChatRequest("hi", ClientNumber);
  PollSome();
  PollSome();
  EXPECT_EQ(ConsoleLines[0], "Player #0 says : hi");
}

TEST_F(GameWorld, RelaysOutsideTheMapOrOfUnknownTypesChangeNothing) {
  AddClient("127.0.0.1", 1, true, true);
  const uint32_t server = Ip("127.0.0.1");
  // Occupying cells off the map raises a range error, so these must be refused before a unit is
  // placed, or the exception would escape. For example, -5000 gives cell -312.
  for (TCreateUnitMessage m :
       {TCreateUnitMessage{8, 8, 1, 1}, {-5000, 8, 0, 1}, {8, 9000, 0, 1}, {8, 8, 99, 1}, {2560, 2560, 4, 1}})
    EXPECT_NO_THROW(HandleDatagram(EncodeCreateUnit(CreateUnitRelay, m), server));
  EXPECT_TRUE(Units.empty());
  EXPECT_EQ(NextUnitId, 0);  // no unit was even begun
}

TEST_F(GameWorld, DamageRelaysHitTheFirstUnitWithTheId) {
  AddClient("127.0.0.1", 1, true, true);
  const uint32_t server = Ip("127.0.0.1");
  TUnit& a = CreateUnit(40, 40, UnitTypes[0], 1);
  TUnit& b = CreateUnit(80, 80, UnitTypes[0], 2);
  Selection = {&b};
  b.Selected = true;
  ConsoleLines.fill("");

  HandleDatagram(EncodeDamage(DamageRelay, {a.Id, 500}), server);
  EXPECT_EQ(a.HP, 500);
  EXPECT_EQ(ConsoleLines[0], "Unit 0 has lost 500 HP");
  // 500 + 800 would be 1300, so HP stops at 1000, yet the console line repeats the amount in the
  // message.
  HandleDatagram(EncodeDamage(DamageRelay, {a.Id, -800}), server);  // heals up to the type's hp
  EXPECT_EQ(a.HP, 1000);
  EXPECT_EQ(ConsoleLines[0], "Unit 0 has lost -800 HP");

  // Death must leave the unit object in place, since b is still read below, while dropping it from
  // the selection and freeing its cell.
  HandleDatagram(EncodeDamage(DamageRelay, {b.Id, 1000}), server);  // kills
  EXPECT_TRUE(b.Dead);
  EXPECT_TRUE(Selection.empty());
  EXPECT_FALSE(Map.Tile(5, 5).Occupied());

  // Emptied so that an earlier line cannot be taken for one about unit 12345.
  ConsoleLines.fill("");
  HandleDatagram(EncodeDamage(DamageRelay, {12345, 1}), server);  // no such unit
  EXPECT_EQ(ConsoleLines[0], "");
}

}  // namespace
