// The shared world: commands as bytes, the same command stream giving the
// same world, a world saved and loaded mid-game giving the same hash and the
// same future, and bytes from a peer checked before the world changes.
#include "world/FWorldState.h"

#include <gtest/gtest.h>

#include <random>

#include "WorldFixture.h"
#include "world/FCommands.h"

namespace {

class SharedWorldTest : public WorldTest {
 protected:
  static void SetUpTestSuite() {
    if (!UnitTypes.empty()) return;
    LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
    LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
  }
  void TearDown() override {
    LeaveSharedTime();
    WorldTest::TearDown();
  }

  // A skirmish's start: 120 units of the game's mobile types for two players
  // around the middle of the map, the same for the same seed.
  static void StartSkirmish(uint32_t seed) {
    ResetWorld();
    InitMap(MapCells, MapCells);
    std::mt19937 random(seed);
    const int32_t mobile[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 120; ++i) {
      const TUnitAttributes& t = UnitTypes[static_cast<size_t>(mobile[random() % 5])];
      for (int tries = 0; tries < 50; ++tries) {
        const int32_t x = 130 + static_cast<int32_t>(random() % 60), y = 130 + static_cast<int32_t>(random() % 60);
        if (!CanPlace(t.size, x, y)) continue;
        CreateUnit(x * 16 + 8, y * 16 + 8, t, 1 + i % 2);
        break;
      }
    }
    EnterSharedTime(500000);
  }

  // A turn's commands, drawn from the live units: orders to cells, queued
  // orders, attacks, follows, casts, buildings, deletions, creations, damage.
  static std::vector<TCommand> RandomTurn(std::mt19937& random) {
    std::vector<TCommand> turn;
    if (Units.empty() || random() % 3 != 0) return turn;
    auto unit = [&]() -> TUnit& { return *Units[random() % Units.size()]; };
    TCommand c;
    TUnit& u = unit();
    c.Player = u.Owner;
    c.Units = {u.Id, unit().Id, unit().Id};
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        c.Kind = TCommandKind::Order;
        c.Cell = {120 + static_cast<int32_t>(random() % 80), 120 + static_cast<int32_t>(random() % 80)};
        c.Queue = random() % 2;
        break;
      case 3:
      case 4:
        c.Kind = TCommandKind::Order;
        c.Target = unit().Id;
        break;
      case 5:
        c.Kind = TCommandKind::Cast;
        c.Target = random() % 2 ? u.Id : unit().Id;
        c.Value = static_cast<int32_t>(random() % 2);
        break;
      case 6:
        c.Kind = TCommandKind::PlaceBuilding;
        c.Value = random() % 2 ? 6 : 4;
        c.Cell = {4 * (32 + static_cast<int32_t>(random() % 16)), 4 * (32 + static_cast<int32_t>(random() % 16))};
        break;
      case 7: c.Kind = TCommandKind::Delete; break;
      case 8:
        c.Kind = TCommandKind::CreateUnit;
        c.Value = static_cast<int32_t>(random() % 4);
        c.X = 16 * (130 + static_cast<int32_t>(random() % 60));
        c.Y = 16 * (130 + static_cast<int32_t>(random() % 60));
        c.Owner = 1 + static_cast<int32_t>(random() % 2);
        break;
      default:
        c.Kind = TCommandKind::Damage;
        c.Value = static_cast<int32_t>(random() % 60) - 10;
        break;
    }
    turn.push_back(c);
    return turn;
  }

  // The hash after every step of a game of n turns from the skirmish start.
  static std::vector<uint64_t> Play(uint32_t seed, int turns, std::vector<std::vector<TCommand>>* record = nullptr) {
    std::mt19937 random(seed);
    std::vector<uint64_t> hashes;
    for (int t = 0; t < turns; ++t) {
      const std::vector<TCommand> cmds = RandomTurn(random);
      if (record) record->push_back(cmds);
      StepSharedWorld(cmds);
      hashes.push_back(WorldHash());
    }
    return hashes;
  }
};

TEST_F(SharedWorldTest, CommandsRoundTripAsBytes) {
  TCommand c;
  c.Kind = TCommandKind::Order;
  c.Player = 3;
  c.Queue = true;
  c.Units = {1, 7, 1000000};
  c.Target = 42;
  c.Cell = {-5, 319};
  c.Value = -7;
  c.X = 123;
  c.Y = 456;
  c.Owner = 2;
  const std::vector<uint8_t> bytes = EncodeCommand(c);
  ASSERT_EQ(bytes.size(), CommandHeaderSize + 12);
  const auto d = DecodeCommand(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->second, bytes.size());
  EXPECT_EQ(EncodeCommand(d->first), bytes);
  // Every shorter prefix is refused; so are an unknown kind and too many units.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeCommand(std::span(bytes).first(n))) << n;
  std::vector<uint8_t> bad = bytes;
  bad[0] = 0;
  EXPECT_FALSE(DecodeCommand(bad));
  bad[0] = LastCommandKind + 1;
  EXPECT_FALSE(DecodeCommand(bad));
  bad = bytes;
  bad[2] = static_cast<uint8_t>(MaxCommandUnits + 1);
  bad.resize(CommandHeaderSize + 4 * (MaxCommandUnits + 1));
  EXPECT_FALSE(DecodeCommand(bad));
}

// The same start and the same commands give the same world after every step;
// another command stream gives another.
TEST_F(SharedWorldTest, TheSameCommandsGiveTheSameWorld) {
  StartSkirmish(11);
  const std::vector<uint64_t> first = Play(5, 1000);
  StartSkirmish(11);
  const std::vector<uint64_t> second = Play(5, 1000);
  EXPECT_EQ(first, second);
  StartSkirmish(11);
  const std::vector<uint64_t> other = Play(6, 1000);
  EXPECT_NE(first.back(), other.back());
}

// A world saved at step 600 and loaded gives the same hash there and the same
// hashes for the rest of the game; the loaded bytes save back identically.
TEST_F(SharedWorldTest, ASavedWorldHasTheSameHashAndFuture) {
  StartSkirmish(21);
  std::vector<std::vector<TCommand>> turns;
  Play(8, 600, &turns);
  const TDigest digest = DefinitionsDigest();
  const std::vector<uint8_t> saved = SaveWorld(digest);
  const uint64_t atSave = WorldHash();
  const int64_t clockAtSave = SharedClock.Now;
  std::vector<std::vector<TCommand>> rest;
  const std::vector<uint64_t> future = Play(9, 900, &rest);

  StartSkirmish(99);  // some other world, replaced by the load
  int64_t now = 0;
  ASSERT_EQ(LoadWorld(saved, digest, now), "");
  EXPECT_EQ(now, clockAtSave);
  EnterSharedTime(now);
  EXPECT_EQ(WorldHash(), atSave);
  EXPECT_EQ(SaveWorld(digest), saved);
  std::vector<uint64_t> again;
  for (const auto& cmds : rest) {
    StepSharedWorld(cmds);
    again.push_back(WorldHash());
  }
  EXPECT_EQ(again, future);
}

// Bytes that are cut short, of another version or definitions, or that name
// what the world does not have are refused with a reason, and the world stays.
TEST_F(SharedWorldTest, BadWorldBytesChangeNothing) {
  StartSkirmish(31);
  Play(3, 200);
  const TDigest digest = DefinitionsDigest();
  const std::vector<uint8_t> good = SaveWorld(digest);
  StartSkirmish(32);
  const uint64_t before = WorldHash();
  int64_t now = 77;
  auto refused = [&](std::span<const uint8_t> bytes, const TDigest& d) {
    const std::string why = LoadWorld(bytes, d, now);
    return !why.empty() && WorldHash() == before && now == 77;
  };
  for (size_t n = 0; n < good.size(); n += 1 + n / 50) EXPECT_TRUE(refused(std::span(good).first(n), digest)) << n;
  TDigest otherDigest = digest;
  otherDigest[3] ^= 1;
  EXPECT_TRUE(refused(good, otherDigest));
  struct Patch {
    size_t at;
    uint8_t value;
    const char* what;
  };
  // Offsets in the first unit: 4 magic + 4 version + 16 digest + 8 clock + 4
  // next id + 4 count = 40, then Id (4) and the type index.
  const Patch patches[] = {{0, 'X', "magic"}, {4, 9, "version"}, {44, 200, "type index"}, {40, 0xFF, "unit id"}};
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    bad[p.at] = p.value;
    EXPECT_TRUE(refused(bad, digest)) << p.what;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_TRUE(refused(longer, digest));
  // Random damage anywhere is refused or loads a world that is consistent
  // enough to save again; it never reads outside the bytes (the sanitizers).
  std::mt19937 random(4);
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bad = good;
    for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = static_cast<uint8_t>(random());
    if (LoadWorld(bad, digest, now).empty()) {
      SaveWorld(digest);
      StartSkirmish(32);
    }
  }
}

// In a shared game a command moves only its player's units; alone a selected
// enemy unit may be ordered too. Another player's refusal shows no
// warning here.
TEST_F(SharedWorldTest, OnlyThePlayersOwnUnitsObey) {
  ResetWorld();
  InitMap(MapCells, MapCells);
  TUnit& mine = Make(100, 100, UnitTypes[0], 1);
  TUnit& theirs = Make(110, 100, UnitTypes[0], 2);
  TCommand c;
  c.Kind = TCommandKind::Order;
  c.Player = 1;
  c.Units = {mine.Id, theirs.Id};
  c.Cell = {100, 120};
  ApplyCommand(c, true);
  EXPECT_EQ(mine.CurrentOrder.Kind, OrderMove);
  EXPECT_EQ(theirs.CurrentOrder.Kind, OrderNone);
  ApplyCommand(c, false);
  EXPECT_EQ(theirs.CurrentOrder.Kind, OrderMove);

  PlayerId = 1;
  TCommand cast;
  cast.Kind = TCommandKind::Cast;
  cast.Units = {theirs.Id};
  cast.Target = mine.Id;  // Frenzy is "Self": refused
  cast.Value = 0;
  cast.Player = 2;
  ApplyCommand(cast, true);
  EXPECT_EQ(Warning.Text, "");
  cast.Units = {mine.Id};
  cast.Target = theirs.Id;
  cast.Player = 1;
  ApplyCommand(cast, true);
  EXPECT_NE(Warning.Text, "");  // refused (another unit, out of range): shown to its player
}

}  // namespace

namespace {

// In a shared game damage hits only the giver's own units, units are made
// only for the giver or the wild side, and a side holds MaxUnitsPerSide at
// most; every refusal warns only its giver. Alone, none of these limits.
TEST_F(SharedWorldTest, DamageAndCreationKeepToTheGiver) {
  ResetWorld();
  InitMap(MapCells, MapCells);
  PlayerId = 1;
  TUnit& mine = Make(100, 100, UnitTypes[0], 1);
  TUnit& theirs = Make(110, 100, UnitTypes[0], 2);
  auto damage = [](const TUnit& u, int32_t player) {
    TCommand c;
    c.Kind = TCommandKind::Damage;
    c.Units = {u.Id};
    c.Value = 5;
    c.Player = player;
    return c;
  };
  auto create = [](int32_t player, int32_t owner) {
    TCommand c;
    c.Kind = TCommandKind::CreateUnit;
    c.X = c.Y = 150 * 16 + 8;
    c.Player = player;
    c.Owner = owner;
    return c;
  };
  struct TCase {
    const char* what;
    TCommand cmd;
    bool shared;
    bool changes;
    const char* warning;  // shown to the local player 1
  };
  const TCase cases[] = {
      {"damage to an own unit", damage(mine, 1), true, true, ""},
      {"damage to another's unit", damage(theirs, 1), true, false, "Not your unit"},
      {"another's refused damage, not shown here", damage(mine, 2), true, false, ""},
      {"damage to another's unit alone", damage(theirs, 1), false, true, ""},
      {"a unit for oneself", create(1, 1), true, true, ""},
      {"a unit for the wild side", create(1, WildTeam), true, true, ""},
      {"a unit for another", create(1, 2), true, false, "Units are made for yourself or the wild side only"},
      {"a unit for another alone", create(1, 2), false, true, ""},
  };
  for (const TCase& c : cases) {
    Warning = TWarning{};
    const uint64_t before = WorldHash();
    ApplyCommand(c.cmd, c.shared);
    EXPECT_EQ(WorldHash() != before, c.changes) << c.what;
    EXPECT_EQ(Warning.Text, c.warning) << c.what;
  }
  // The cap: a side with MaxUnitsPerSide units gets no more, another side does.
  while (std::count_if(Units.begin(), Units.end(), [](const auto& u) { return u->Owner == 3; }) < MaxUnitsPerSide)
    CreateUnit(16 * 8, 16 * 8, UnitTypes[0], 3);
  const size_t count = Units.size();
  PlayerId = 3;
  ApplyCommand(create(3, 3), true);
  EXPECT_EQ(Units.size(), count);
  EXPECT_EQ(Warning.Text, "Too many units: 2000 a side at most");
  ApplyCommand(create(3, WildTeam), true);
  EXPECT_EQ(Units.size(), count + 1);
}

}  // namespace
