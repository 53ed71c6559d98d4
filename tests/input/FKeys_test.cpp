#include "input/FKeys.h"

#include <SDL2/SDL_keycode.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KeyCodes, SdlKeysTranslateToVirtualKeys) {
  struct Case {
    SDL_Keycode sdl;
    int vk;
  };
  const Case cases[] = {
      {SDLK_a, 65},
      {SDLK_s, 83},
      {SDLK_z, 90},
      {SDLK_0, 48},
      {SDLK_5, 53},
      {SDLK_9, 57},
      {SDLK_F1, 112},
      {SDLK_F2, 113},
      {SDLK_F6, 117},
      {SDLK_F12, 123},
      {SDLK_ESCAPE, 27},
      {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13},
      {SDLK_BACKSPACE, 8},
      {SDLK_TAB, 9},
      {SDLK_DELETE, 46},
      {SDLK_LEFT, 37},
      {SDLK_UP, 38},
      {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},
      {SDLK_LSHIFT, 16},
      {SDLK_RSHIFT, 16},
      {SDLK_LCTRL, 17},
      {SDLK_RCTRL, 17},
      {SDLK_SPACE, 32},
      {SDLK_F13, 0},
      {SDLK_CAPSLOCK, 0},
      {SDLK_UNKNOWN, 0},
      {SDLK_PAGEUP, 33},
      {SDLK_PAGEDOWN, 34},
      {SDLK_LEFTBRACKET, 219},
      {SDLK_BACKSLASH, 220},
      {SDLK_RIGHTBRACKET, 221},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;
}

TEST(KeyCodes, VirtualKeysTranslateBackForKeyStateQueries) {
  // Every ordinary key round-trips; modifiers and the mouse button are answered
  // by IsKeyDown itself and have no single SDL key.
  for (int vk : {8, 9, 13, 27, 32, 33, 34, 37, 38, 39, 40, 46, 219, 220, 221})
    EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = 'A'; vk <= 'Z'; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = '0'; vk <= '9'; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = 112; vk <= 123; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk : {0, 4, 16, 17, 162, 163, 200, 400, -1}) EXPECT_EQ(SdlKeyFromVirtualKey(vk), SDLK_UNKNOWN) << vk;
}

// Typed text reaches the interface as 8-bit character codes; the keys that
// type a character without a text event give it from the key.
TEST(TypedCharacters, Utf8ToEightBitCodes) {
  struct Case {
    const char* text;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"hi", {104, 105}},
      {"\xc3\xa9", {0xE9}},  // é: Latin-1
      {"a\xe2\x82\xac"
       "b",
       {97, 98}},                // €: beyond 8 bits, dropped
      {"\xf0\x9f\x98\x80", {}},  // an emoji
      {"\xc1\x81", {}},          // an overlong 'A'
      {"\x80z", {122}},          // a stray continuation byte
      {"\xc3", {}},              // cut short
      {"\xc3z", {122}},          // a lead byte without its continuation
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedCharacters(c.text), c.codes) << c.text;
  for (int vk : {13, 8, 27, 9}) EXPECT_EQ(ControlCharacterOfKey(vk), vk);
  for (int vk : {0, 32, 65, 49, 46, 112}) EXPECT_EQ(ControlCharacterOfKey(vk), 0) << vk;
}

// The characters keys type without a text event, as the reference platform
// reports them: with Ctrl the control characters, with Ctrl and Alt (AltGr)
// none of them.
TEST(TypedCharacters, ControlCharactersOfKeys) {
  const TKeyModifiers none{}, ctrl{.Ctrl = true}, altGr{.Ctrl = true, .Alt = true}, alt{.Alt = true};
  struct Case {
    int vk;
    TKeyModifiers held;
    int code;
  };
  const Case cases[] = {
      {'A', ctrl, 1},         {'V', ctrl, 22},         {'Z', ctrl, 26},      {VK::Back, ctrl, 127},
      {VK::Return, ctrl, 10}, {219, ctrl, 27},         {220, ctrl, 28},      {221, ctrl, 29},
      {VK::Escape, ctrl, 27}, {VK::Tab, ctrl, 9},      {'V', none, 0},       {'V', altGr, 0},
      {'V', alt, 0},          {VK::Back, altGr, 8},    {VK::Back, none, 8},  {'1', ctrl, 0},
      {VK::F1, ctrl, 0},      {VK::Delete, ctrl, 0},   {VK::Prior, ctrl, 0}, {0, ctrl, 0},
      {VK::Return, none, 13}, {VK::Escape, altGr, 27},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ControlCharacterOfKey(c.vk, c.held), c.code) << c.vk << " ctrl " << c.held.Ctrl << " alt " << c.held.Alt;
  // Every letter: its place in the alphabet.
  for (int vk = 'A'; vk <= 'Z'; ++vk) EXPECT_EQ(ControlCharacterOfKey(vk, ctrl), vk - 64);
}

TEST(TypedCharacters, ClipboardTextAsEightBits) {
  EXPECT_EQ(Latin1FromUtf8("10.0.0.2"), "10.0.0.2");
  EXPECT_EQ(Latin1FromUtf8("caf\xc3\xa9 \xc3\xbc"), "caf\xe9 \xfc");
  EXPECT_EQ(Latin1FromUtf8("a\xe2\x82\xac\nb"), "a\nb");  // the euro sign has no 8-bit code here
  EXPECT_EQ(Latin1FromUtf8(std::string("x\0y", 3)), "xy");
  EXPECT_EQ(Latin1FromUtf8("\xc3"), "");
}

TEST(KeyBindings, FourArrowBindingsAndNothingElse) {
  KeyBindings.fill(0);
  FillScrollBindings();
  EXPECT_EQ(KeyBindings.size(), 401u);
  EXPECT_EQ(KeyBindings[0], 37);
  EXPECT_EQ(KeyBindings[1], 39);
  EXPECT_EQ(KeyBindings[2], 38);
  EXPECT_EQ(KeyBindings[3], 40);
  for (size_t i = 4; i < KeyBindings.size(); ++i) ASSERT_EQ(KeyBindings[i], 0) << i;
}

TEST(KeyBindings, IndexOutsideTheTableIsNeverDown) {
  EXPECT_FALSE(IsBindingDown(-1));
  EXPECT_FALSE(IsBindingDown(401));
}

}  // namespace

// ---- Keyboard commands over a small world --------------------------------

#include "InputFixture.h"
#include "app/FGlWindow.h"
#include "base/FConsole.h"
#include "interface/FInterfaceUtils.h"
#include "network/FNetwork.h"
#include "network/FTransmit.h"

namespace {

struct KeyCommandTest : InputTest {
  TAbility frenzy, speed;
  void SetUp() override {
    InputTest::SetUp();
    frenzy.name = "Frenzy";
    frenzy.target = "Self";
    frenzy.attack = 5;
    frenzy.duration = 10;
    speed.name = "Speed";
    speed.target = "Friendly";
    UnitTypes[Soldier].spells = {&frenzy, &speed};
    UnitTypes[Soldier].buildings = {&UnitTypes[Altar]};
  }
  void Select(std::initializer_list<TUnit*> units) {
    for (TUnit* u : Selection) u->Selected = false;
    Selection = units;
    for (TUnit* u : Selection) u->Selected = true;
  }
};

TEST_F(KeyCommandTest, AbilityAndBuildingHotkeysSwitchThePointerModes) {
  TUnit& z = Make(Soldier, 1, 100, 100);
  TUnit& w = Make(Worker, 1, 102, 100);
  KeyCommand('A');  // nothing selected
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_EQ(Mouse.Kind, CursorNormal);
  Select({&w});
  KeyCommand('A');  // not a "Zergling"
  EXPECT_FALSE(Mouse.AbilityTargeting);
  KeyCommand('S');  // the worker can build
  EXPECT_TRUE(Mouse.Placing);
  Select({&z});
  KeyCommand('A');
  EXPECT_TRUE(Mouse.AbilityTargeting);
  EXPECT_FALSE(Mouse.Placing);
  EXPECT_EQ(Mouse.Kind, CursorTargeting);
  KeyCommand('A');  // off again, the targeting cursor stays
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_EQ(Mouse.Kind, CursorTargeting);
  KeyCommand('S');
  EXPECT_TRUE(Mouse.Placing);
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_EQ(Mouse.Kind, CursorNormal);
  z.Attributes.buildings.clear();  // the unit's own copy of its type
  Mouse.Placing = false;
  KeyCommand('S');  // nothing to build
  EXPECT_FALSE(Mouse.Placing);
}

TEST_F(KeyCommandTest, F4CastsTheFirstSpellOnItselfAndDeleteKills) {
  TUnit& z = Make(Soldier, 1, 100, 100);
  TUnit& other = Make(Soldier, 1, 110, 100);
  const int32_t damage = z.Damage;
  KeyCommand(VK::F1 + 3);  // nothing selected
  EXPECT_EQ(z.Damage, damage);
  Select({&z, &other});
  KeyCommand(VK::F1 + 3);
  EXPECT_EQ(z.Damage, damage + 5);
  EXPECT_EQ(other.Damage, damage);
  z.HP = 37.4;
  KeyCommand(VK::Delete);
  EXPECT_TRUE(z.Dead);
  EXPECT_EQ(Selection, std::vector<TUnit*>{&other});
}

// A key whose command cannot act says why; one that acts says nothing.
TEST_F(KeyCommandTest, KeysThatCannotActSayWhy) {
  TUnit& z = Make(Soldier, 1, 100, 100);
  TUnit& w = Make(Worker, 1, 102, 100);
  speed.cost = 30;
  z.MP = 10;
  struct Case {
    std::vector<TUnit*> selected;
    int vk;
    const char* warning;
  };
  const Case cases[] = {
      {{}, 'S', "No unit selected"},
      {{}, 'A', "No unit selected"},
      {{}, VK::F4, "No unit selected"},
      {{}, VK::Delete, "No unit selected"},
      {{&z}, 'S', ""},  // a builder: placing starts
      {{&w}, 'A', "This unit has no spell to cast"},
      {{&w}, VK::F4, "This unit has no spell to cast"},
      {{&z}, 'A', "Not enough mana"},  // targeting still starts: the mana may come back
  };
  for (const Case& c : cases) {
    Warning = TWarning{};
    ResetPointer();
    Select(std::initializer_list<TUnit*>{});
    Selection = c.selected;
    KeyCommand(c.vk);
    EXPECT_EQ(Warning.Text, c.warning) << c.vk << " with " << c.selected.size() << " selected";
  }
  EXPECT_TRUE(Mouse.AbilityTargeting);
  // A worker of another kind, with no building to make.
  z.Attributes.buildings.clear();
  Warning = TWarning{};
  Selection = {&z};
  KeyCommand('S');
  EXPECT_EQ(Warning.Text, "Not a worker: this unit cannot build");
  EXPECT_FALSE(Mouse.Placing);
  // Enough mana: 'A' says nothing.
  z.MP = 30;
  Warning = TWarning{};
  ResetPointer();
  KeyCommand('A');
  EXPECT_TRUE(Mouse.AbilityTargeting);
  EXPECT_EQ(Warning.Text, "");
}

// While the interface holds the keyboard the game's keys wait, Escape
// included; Page Up and Page Down still reach the interface as scroll steps.
TEST_F(KeyCommandTest, AHeldKeyboardOnlyTypes) {
  TUnit& z = Make(Soldier, 1, 100, 100);
  Groups[2] = {&z};
  Select(std::initializer_list<TUnit*>{});
  TakeScrollSteps();
  InterfaceHoldsKeyboard = true;
  for (int vk : {int{'S'}, int{'A'}, int{'2'}, VK::Escape, VK::F4, VK::Delete, VK::F5, VK::F6}) KeyCommand(vk);
  EXPECT_FALSE(Mouse.Placing);
  EXPECT_FALSE(Mouse.AbilityTargeting);
  EXPECT_TRUE(Selection.empty());
  EXPECT_FALSE(TerminationRequested());
  EXPECT_FALSE(z.Dead);
  EXPECT_EQ(Warning.Text, "");
  for (int vk : {VK::Prior, VK::Prior, VK::Prior, VK::Next}) KeyCommand(vk);
  EXPECT_EQ(TakeScrollSteps(), 2);
  EXPECT_EQ(TakeScrollSteps(), 0);

  // Let go: the same keys act again.
  InterfaceHoldsKeyboard = false;
  KeyCommand('2');
  EXPECT_EQ(Selection, std::vector<TUnit*>{&z});
  KeyCommand('S');
  EXPECT_TRUE(Mouse.Placing);
  KeyCommand(VK::Next);
  EXPECT_EQ(TakeScrollSteps(), -1);
}

TEST_F(KeyCommandTest, F5NeedsExactlyOneUnitAndF6TellsTheClientNumber) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  TUnit& b = Make(Soldier, 1, 110, 100);
  Select({&a, &b});
  KeyCommand(VK::F1 + 4);
  EXPECT_EQ(ConsoleLines[0], "Not exactly 1 Unit selected !");
  ClientNumber = 3;
  KeyCommand(VK::F1 + 5);
  EXPECT_EQ(ConsoleLines[0], "You are client #3");
  ClientNumber = 0;
}

TEST_F(KeyCommandTest, GroupKeys) {
  TUnit& a = Make(Soldier, 1, 100, 100);
  TUnit& b = Make(Soldier, 1, 110, 100);
  TUnit& c = Make(Soldier, 1, 120, 100);
  TUnit& enemy = Make(Soldier, 2, 130, 100);
  Select({&a, &b});
  KeysDown = {VK::LControl};
  KeyCommand('3');  // store
  EXPECT_EQ(Groups[3], (std::vector<TUnit*>{&a, &b}));
  KeysDown = {VK::RControl};
  Select({&c});
  KeyCommand('3');  // right Ctrl is no Ctrl: recall
  EXPECT_EQ(Selection, (std::vector<TUnit*>{&a, &b}));
  EXPECT_FALSE(c.Selected);
  EXPECT_TRUE(a.Selected && b.Selected);
  KeysDown = {VK::Shift};
  Select({&c, &a});
  KeyCommand('3');  // add the ones not yet in it
  KeyCommand('3');
  EXPECT_EQ(Groups[3], (std::vector<TUnit*>{&a, &b, &c}));
  KeysDown = {VK::LControl};
  Select({&enemy});
  KeyCommand('3');  // team 2: nothing
  EXPECT_EQ(Groups[3].size(), 3u);
  Select({});
  KeyCommand('4');
  EXPECT_EQ(Warning.Text, "No unit selected");
  EXPECT_TRUE(Groups[4].empty());
  KeysDown = {};
  Select({&b});
  KeyCommand('4');  // an empty group leaves the selection alone
  EXPECT_EQ(Selection, std::vector<TUnit*>{&b});
}

// A copy that joined as player 2 stores and extends groups of its own units,
// and not of the host's.
TEST_F(KeyCommandTest, AJoinedCopyGroupsItsOwnUnits) {
  PlayerId = 2;
  TUnit& mine = Make(Soldier, 2, 100, 100);
  TUnit& other = Make(Soldier, 2, 110, 100);
  TUnit& host = Make(Soldier, 1, 120, 100);
  KeysDown = {VK::LControl};
  Select({&mine});
  KeyCommand('2');
  EXPECT_EQ(Groups[2], std::vector<TUnit*>{&mine});
  KeysDown = {VK::Shift};
  Select({&other});
  KeyCommand('2');
  EXPECT_EQ(Groups[2], (std::vector<TUnit*>{&mine, &other}));
  Select({&host});
  KeyCommand('2');
  KeysDown = {VK::LControl};
  KeyCommand('2');
  EXPECT_EQ(Groups[2], (std::vector<TUnit*>{&mine, &other}));
  KeysDown = {};
  PlayerId = 1;
}

TEST_F(KeyCommandTest, RecallIgnoresTheSelectionLimit) {
  std::vector<TUnit*> many;
  for (int i = 0; i < 24; ++i) many.push_back(&Make(Soldier, 1, 50 + 2 * i, 60));
  Groups[5] = many;
  KeyCommand('5');
  EXPECT_EQ(Selection.size(), 24u);
}

// F2 goes through the network: the request to the server (itself), then the
// server's relay back; the unit exists after the second poll.
TEST_F(KeyCommandTest, F2CreatesAUnitUnderThePointerThroughTheLoopback) {
  NetworkPort = static_cast<uint16_t>(20000 + getpid() % 20000);
  StartNetwork();
  while (PollNetwork() >= 0) {
  }  // the client-number notice
  Mouse.GroundX = 1000;
  Mouse.GroundY = 2000;
  KeyCommand(VK::F1 + 1);
  EXPECT_TRUE(Units.empty());
  EXPECT_NE(ReadFileBytes(LogFileName).find("Debug: Unit 0 Created at position : 62 125\r\n"), std::string::npos);
  for (int i = 0; i < 2 && Units.empty(); ++i)
    for (int tries = 0; tries < 200 && PollNetwork() < 0; ++tries) usleep(1000);
  ASSERT_EQ(Units.size(), 1u);
  EXPECT_TRUE(SamePoint(Units[0]->Cell, TgridPoint{62, 125}));
  EXPECT_EQ(Units[0]->Owner, ClientNumber + 1);
  // Blocked or off the map: nothing is sent and nothing logged.
  const std::string log = ReadFileBytes(LogFileName);
  KeyCommand(VK::F1 + 1);  // the new unit stands there
  Mouse.GroundX = -5;
  KeyCommand(VK::F1 + 1);
  EXPECT_EQ(ReadFileBytes(LogFileName), log);
  StopNetwork();
}

// F3 takes F2's road with another owner: the wild side, which no copy plays,
// so a lone copy has something to fight.
TEST_F(KeyCommandTest, F3CreatesAWildUnitThroughTheLoopback) {
  NetworkPort = static_cast<uint16_t>(20000 + (getpid() + 7) % 20000);
  StartNetwork();
  while (PollNetwork() >= 0) {
  }  // the client-number notice
  Mouse.GroundX = 1000;
  Mouse.GroundY = 2000;
  KeyCommand(VK::F3);
  EXPECT_TRUE(Units.empty());
  for (int i = 0; i < 2 && Units.empty(); ++i)
    for (int tries = 0; tries < 200 && PollNetwork() < 0; ++tries) usleep(1000);
  ASSERT_EQ(Units.size(), 1u);
  EXPECT_TRUE(SamePoint(Units[0]->Cell, TgridPoint{62, 125}));
  EXPECT_EQ(Units[0]->Owner, WildTeam);
  EXPECT_NE(Units[0]->Owner, PlayerId);
  EXPECT_EQ(Units[0]->Attributes.name, UnitTypes[0].name);
  StopNetwork();
}

TEST_F(KeyCommandTest, EscapeEndsTheProgram) {
  KeyCommand(VK::Escape);
  EXPECT_TRUE(TerminationRequested());
}

}  // namespace
