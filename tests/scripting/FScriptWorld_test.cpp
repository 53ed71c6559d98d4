// What scripts reach of the game through the game's own seam: units copied
// out by id, the selection, the clock, the player, the network, the keys,
// the clipboard and the warning.
#include "scripting/FScriptWorld.h"

#include <gtest/gtest.h>

#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "base/FPlatform.h"
#include "network/NetFixture.h"
#include "world/WorldFixture.h"

namespace {

class ScriptWorldTest : public WorldTest {
 protected:
  void TearDown() override {
    Platform = HeadlessPlatform;
    WorldTest::TearDown();
  }
};

TEST_F(ScriptWorldTest, UnitsAreFoundByIdAndCopiedOut) {
  TAbility haste, shield;
  haste.id = 11;
  shield.id = 42;
  TUnitAttributes& t = Type(1, 80);
  Make(10, 10, t);
  TUnit& u = Make(20, 20, t, 2);
  u.Id = 7;
  Units.front()->Id = 7;  // two units with one id: the first in Units wins
  Units.front()->HP = 1;
  u.HP = 12.5;
  u.MP = 3.25;
  u.Damage = 9;
  u.Defense = 4;
  u.CurrentOrder.Kind = OrderAttack;
  u.Effects = {{1000, &haste}, {2000, &shield}};
  Units.front()->Effects = u.Effects;
  Units.front()->CurrentOrder.Kind = OrderAttack;

  std::optional<TScriptUnit> s = GameScriptWorld.FindUnit(7);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->HP, 1);  // the first
  Units.front()->Id = 3;
  s = GameScriptWorld.FindUnit(7);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Id, 7);
  EXPECT_EQ(s->TypeName, t.name);
  EXPECT_EQ(s->HP, 12.5);
  EXPECT_EQ(s->MP, 3.25);
  EXPECT_EQ(s->MaxHP, 80);
  EXPECT_EQ(s->Damage, 9);
  EXPECT_EQ(s->Defense, 4);
  EXPECT_EQ(s->OrderKind, OrderAttack);
  EXPECT_EQ(s->EffectAbilityIds, (std::vector<int32_t>{11, 42}));
  EXPECT_FALSE(GameScriptWorld.FindUnit(99));
}

TEST_F(ScriptWorldTest, SelectionPositionsOutsideTheSelectionGiveNothing) {
  TUnit& a = Make(10, 10, Type());
  TUnit& b = Make(12, 10, Type());
  a.Id = 5;
  b.Id = 6;
  Selection = {&b, &a};
  EXPECT_EQ(GameScriptWorld.SelectionCount(), 2);
  EXPECT_EQ(GameScriptWorld.SelectedUnitId(0), 6);
  EXPECT_EQ(GameScriptWorld.SelectedUnitId(1), 5);
  EXPECT_FALSE(GameScriptWorld.SelectedUnitId(2));
  EXPECT_FALSE(GameScriptWorld.SelectedUnitId(-1));
}

TEST_F(ScriptWorldTest, ClockPlayerKeysAndClipboard) {
  FrameClock.Fps = 57;
  PlayerId = 3;
  EXPECT_EQ(GameScriptWorld.Fps(), 57);
  EXPECT_EQ(GameScriptWorld.PlayerId(), 3);
  // Headless: no key down, nothing on the clipboard.
  EXPECT_FALSE(GameScriptWorld.ControlDown());
  EXPECT_EQ(GameScriptWorld.ClipboardText(), "");
  Platform.KeyDown = [](int vk) { return vk == VK::Control; };
  Platform.ClipboardText = [] { return std::string("10.0.0.1"); };
  EXPECT_TRUE(GameScriptWorld.ControlDown());
  EXPECT_EQ(GameScriptWorld.ClipboardText(), "10.0.0.1");
  Platform.KeyDown = [](int vk) { return vk == VK::LControl; };  // asked for either Ctrl (17), not the left one
  EXPECT_FALSE(GameScriptWorld.ControlDown());
}

TEST_F(ScriptWorldTest, TheWarningIsTheWorldsCurrentText) {
  EXPECT_EQ(GameScriptWorld.WarningText(), "");
  SetWarning("Can't build there");
  EXPECT_EQ(GameScriptWorld.WarningText(), "Can't build there");
  Warning.Text.clear();  // expired
  EXPECT_EQ(GameScriptWorld.WarningText(), "");
}

// Without an endpoint every send reports where it would have gone.
class ScriptNetTest : public NetTest {};

TEST_F(ScriptNetTest, SetServerStoresBothAddressesAndSendsTheJoinToTheNewServer) {
  GameScriptWorld.SetServer("10.1.2.3", "10.1.2.4");
  EXPECT_EQ(ServerAddress, "10.1.2.3");
  EXPECT_EQ(OwnAddress, "10.1.2.4");
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"Error #5 :  Can't send to 10.1.2.3"});
}

TEST_F(ScriptNetTest, ChatGoesToTheServerAddress) {
  ServerAddress = "10.9.9.9";
  GameScriptWorld.SendChat("hello");
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"Error #5 :  Can't send to 10.9.9.9"});
}

}  // namespace
