// The script functions against a stand-in game and a small registry: every
// function's found, not-found and edge values, the registration order, and
// the unit-id rules (rounding halves to even; not finite or beyond 32 bits
// names nothing).
#include "scripting/FLuaFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/FConsole.h"
#include "glf/GlfWriter.h"
#include "interface/FInterfaceUtils.h"
#include "scripting/ScriptFixture.h"

namespace {

class LuaApiTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    TFakeGame::Units = {
        {7, "Zergling", 12.5, 13.5, 80, 50, 4, 9, 5, {11, 42}},
        {8, "Altar", 13.5, 2.5, 500, 0, 10, 0, 0x86, {}},  // kind 6 with the top bit set
        {0, "Zero", 1, 1, 1, 1, 1, 1, 0, {}},
        {std::numeric_limits<int32_t>::min(), "Lowest", 3, 3, 3, 3, 3, 3, 1, {}},
        {7, "Second seven", 99, 99, 99, 99, 99, 99, 0, {}},
    };
    TFakeGame::Selection = {8, 7};
    TFakeGame::Fps = 57;
    TFakeGame::PlayerId = 3;
    TFakeGame::Clipboard = "10.0.0.1";
    TFakeGame::Warning = "Not enough room";

    AddFrame("Panel", false);
    AddFrame("Panel", true);  // a second of the same name: never found
    AddFrame("Closed", true);
    auto icon = std::make_unique<TextureType>();
    icon->name = "Icon";
    icon->path = "Textures/Icon.blp";
    TextureTable.push_back(std::move(icon));
    auto label = std::make_unique<FontStringType>();
    label->name = "Label";
    label->text = "hello";
    FontStringTable.push_back(std::move(label));
    NewLogMessages();
  }

  static void AddFrame(const char* name, bool hidden) {
    auto f = std::make_unique<FrameType>();
    f->name = name;
    f->hidden = hidden;
    FrameTable.push_back(std::move(f));
  }

  // The value of one expression, as Global describes it ("none" for no value).
  std::string Eval(const std::string& expression) {
    RunChunk(
        "local function pack(...) return select('#', ...), ... end "
        "local n, v = pack(" +
        expression + ") result = n == 0 and 'none' or v");
    return Global("result");
  }
};

struct TCase {
  const char* Expression;
  const char* Result;
  std::vector<std::string> Log;  // what the call logged
};

TEST_F(LuaApiTest, GettersFoundNotFoundAndEdges) {
  const std::vector<TCase> cases = {
      // The game's numbers.
      {"GetFPS()", "number 57", {}},
      {"GetPlayerID()", "number 3", {}},
      {"GetNbUnitSelect()", "number 2", {}},
      {"GetClipBoard()", "string 10.0.0.1", {}},
      {"GetControlState()", "boolean false", {}},
      {"GetWarning()", "string Not enough room", {}},
      // Abilities by the data's id, order codes to words.
      {"GetAbilityName(1)", "string Speed", {}},
      {"GetAbilityName(1.4)", "string Speed", {}},
      {"GetAbilityName(2)", "string ", {"Error: Ability `2` does not exist"}},
      {"GetAbilityName('x')", "string ", {"Error: Ability `0` does not exist"}},
      {"GetAbilityName(1/0)", "string ", {"Error: Ability `inf` does not exist"}},
      {"GetOrderName(1)", "string Moving", {}},
      {"GetOrderName(2)", "string Idle", {}},
      {"GetOrderName(3)", "string Holding", {}},
      {"GetOrderName(4)", "string Attacking", {}},
      {"GetOrderName(5)", "string Building", {}},
      {"GetOrderName(6)", "string Casting", {}},
      {"GetOrderName(0)", "string ", {}},
      {"GetOrderName(7)", "string ", {}},
      {"GetOrderName(GetUnitOrderbyID(8))", "string Building", {}},
      // Units: the first of an id; HP and MP rounded halves to even.
      {"GetHP(7)", "number 12", {}},
      {"GetHP(8)", "number 14", {}},
      {"GetMP(7)", "number 14", {}},
      {"GetMP(8)", "number 2", {}},
      {"GetMaxHP(7)", "number 80", {}},
      {"GetMaxMP(7)", "number 50", {}},
      {"GetUnitDefensebyID(7)", "number 4", {}},
      {"GetUnitDamagebyID(7)", "number 9", {}},
      {"GetUnitNamebyID(7)", "string Zergling", {}},
      {"GetUnitOrderbyID(7)", "number 4", {}},
      {"GetUnitOrderbyID(8)", "number 5", {}},
      {"GetUnitEffectsCountbyID(7)", "number 2", {}},
      {"GetUnitEffectsCountbyID(8)", "number 0", {}},
      // Ids: rounded halves to even, numeric strings, 0 for what is no number.
      {"GetUnitNamebyID(7.4)", "string Zergling", {}},
      {"GetUnitNamebyID(7.5)", "string Altar", {}},
      {"GetUnitNamebyID(8.5)", "string Altar", {}},
      {"GetUnitNamebyID(6.5)", "string ", {"Error: Unit `6` does not exist"}},
      {"GetUnitNamebyID('7')", "string Zergling", {}},
      {"GetUnitNamebyID()", "string Zero", {}},
      {"GetUnitNamebyID({})", "string Zero", {}},
      {"GetUnitNamebyID('seven')", "string Zero", {}},
      {"GetUnitNamebyID(-0.5)", "string Zero", {}},
      {"GetUnitNamebyID(-2^31)", "string Lowest", {}},
      // Not found: every getter's own value and one error line.
      {"GetHP(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetMP(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetMaxHP(-5)", "number -1", {"Error: Unit `-5` does not exist"}},
      {"GetMaxMP(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetUnitDefensebyID(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetUnitDamagebyID(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetUnitOrderbyID(99)", "number 0", {"Error: Unit `99` does not exist"}},
      {"GetUnitEffectsCountbyID(99)", "number -1", {"Error: Unit `99` does not exist"}},
      {"GetUnitNamebyID(99)", "string ", {"Error: Unit `99` does not exist"}},
      // Ids no 32-bit integer can hold name nothing.
      {"GetHP(0/0)", "number -1", {"Error: Unit `nan` does not exist"}},
      {"GetHP(1/0)", "number -1", {"Error: Unit `inf` does not exist"}},
      {"GetHP(-1/0)", "number -1", {"Error: Unit `-inf` does not exist"}},
      {"GetHP(2^31)", "number -1", {"Error: Unit `2147483648` does not exist"}},
      {"GetHP(2^31 - 0.5)", "number -1", {"Error: Unit `2147483647.5` does not exist"}},
      {"GetHP(-2^31 - 1)", "number -1", {"Error: Unit `-2147483649` does not exist"}},
      {"GetHP(2^31 + 7)", "number -1", {"Error: Unit `2147483655` does not exist"}},
      {"GetHP(1e300)", "number -1", {"Error: Unit `1e+300` does not exist"}},
      // The selection by position.
      {"GetUnitSelectedID(0)", "number 8", {}},
      {"GetUnitSelectedID(1)", "number 7", {}},
      {"GetUnitSelectedID(2)", "number -1", {}},
      {"GetUnitSelectedID(-1)", "number -1", {}},
      {"GetUnitSelectedID(0.5)", "number 8", {}},
      {"GetUnitSelectedID(1.5)", "number -1", {}},
      {"GetUnitSelectedID()", "number 8", {}},
      {"GetUnitSelectedID(0/0)", "number -1", {}},
      {"GetUnitSelectedID(1/0)", "number -1", {}},
      {"GetUnitSelectedID(2^32)", "number -1", {}},
      {"GetUnitSelectedID(-2^32)", "number -1", {}},
      // Effects by position; no value at all for a unit that does not exist.
      {"GetUnitEffectID(7, 0)", "number 11", {}},
      {"GetUnitEffectID(7, 1)", "number 42", {}},
      {"GetUnitEffectID(7, 2)", "number -1", {}},
      {"GetUnitEffectID(7, -1)", "number -1", {}},
      {"GetUnitEffectID(7, 0.5)", "number 11", {}},
      {"GetUnitEffectID(7, 1.5)", "number -1", {}},
      {"GetUnitEffectID(7)", "number 11", {}},
      {"GetUnitEffectID(7, 0/0)", "number -1", {}},
      {"GetUnitEffectID(7, 2^40)", "number -1", {}},
      {"GetUnitEffectID(8, 0)", "number -1", {}},
      {"GetUnitEffectID(99, 0)", "string none", {"Error: Unit `99` does not exist"}},
      {"GetUnitEffectID(0/0, 0)", "string none", {"Error: Unit `nan` does not exist"}},
      // Elements by name: the first of a name, letter case counts.
      {"IsVisible('Panel')", "boolean true", {}},
      {"IsVisible('Closed')", "boolean false", {}},
      {"IsVisible('Interface')", "boolean true", {}},
      {"IsVisible('Nope')", "boolean false", {"Error: Frame `Nope` does not exist"}},
      {"IsVisible('panel')", "boolean false", {"Error: Frame `panel` does not exist"}},
      {"IsVisible()", "boolean false", {"Error: Frame `` does not exist"}},
      {"GetPath('Icon')", "string Textures/Icon.blp", {}},
      // Entry 25 replaced entry 23: "GetPath" reads textures only.
      {"GetPath('Label')", "string ", {"Error: Texture `Label` does not exist"}},
      {"GetPath({})", "string ", {"Error: Texture `` does not exist"}},
      {"GetText('Label')", "string hello", {}},
      {"GetText('Icon')", "string ", {"Error: FontString `Icon` does not exist"}},
  };
  for (const TCase& c : cases) {
    NewLogMessages();
    EXPECT_EQ(Eval(c.Expression), c.Result) << c.Expression;
    EXPECT_EQ(NewLogMessages(), c.Log) << c.Expression;
  }
}

TEST_F(LuaApiTest, TheControlKeyIsReadAtTheCall) {
  TFakeGame::ControlDown = true;
  EXPECT_EQ(Eval("GetControlState()"), "boolean true");
  TFakeGame::Clipboard.clear();
  EXPECT_EQ(Eval("GetClipBoard()"), "string ");
}

// Setters: what they change, and the error line alone when the name is unknown.
TEST_F(LuaApiTest, SettersChangeTheFirstElementOfTheName) {
  struct TSet {
    const char* Chunk;
    std::vector<std::string> Log;
    bool Panel1Hidden, Panel2Hidden;
    const char* Path;
    const char* Text;
  };
  const std::vector<TSet> cases = {
      {"SetVisible('Panel', true)", {}, false, true, "Textures/Icon.blp", "hello"},
      {"SetVisible('Panel')", {}, true, true, "Textures/Icon.blp", "hello"},
      {"SetVisible('Panel', 0)", {}, false, true, "Textures/Icon.blp", "hello"},  // 0 is true in Lua
      {"SetVisible('Panel', false)", {}, true, true, "Textures/Icon.blp", "hello"},
      {"SetVisible('Panel', '')", {}, false, true, "Textures/Icon.blp", "hello"},
      {"SetVisible('Panel', nil)", {}, true, true, "Textures/Icon.blp", "hello"},
      {"SetVisible('Nope', true)", {"Error: Frame `Nope` does not exist"}, true, true, "Textures/Icon.blp", "hello"},
      {"SetPath('Icon', 'Textures/B.tga')", {}, true, true, "Textures/B.tga", "hello"},
      {"SetPath('Icon')", {}, true, true, "", "hello"},
      {"SetPath('Label', 'x')", {"Error: Texture `Label` does not exist"}, true, true, "", "hello"},
      {"SetText('Label', 'bye')", {}, true, true, "", "bye"},
      {"SetText('Label', 12.5)", {}, true, true, "", "12.5"},
      {"SetText('Label', {})", {}, true, true, "", ""},
      {"SetText('Nope', 'x')", {"Error: FontString `Nope` does not exist"}, true, true, "", ""},
      {"SetText(nil, 'x')", {"Error: FontString `` does not exist"}, true, true, "", ""},
  };
  for (const TSet& c : cases) {
    NewLogMessages();
    RunChunk(c.Chunk);
    EXPECT_EQ(NewLogMessages(), c.Log) << c.Chunk;
    EXPECT_EQ(FrameTable[1]->hidden, c.Panel1Hidden) << c.Chunk;
    EXPECT_EQ(FrameTable[2]->hidden, c.Panel2Hidden) << c.Chunk;
    EXPECT_EQ(TextureTable[0]->path, c.Path) << c.Chunk;
    EXPECT_EQ(FontStringTable[0]->text, c.Text) << c.Chunk;
  }
  EXPECT_EQ(FontStringTable[0]->text, "");
  RunChunk("SetText('Label', 'a\\0b')");
  EXPECT_EQ(FontStringTable[0]->text, std::string("a\0b", 3));  // texts keep their zero bytes
  EXPECT_EQ(Eval("IsVisible('Panel')"), "boolean false");
}

// Chat, joining and the log: what reaches the game, texts as given.
TEST_F(LuaApiTest, CallsIntoTheGameAndTheLog) {
  struct TCall {
    const char* Chunk;
    std::vector<std::string> Calls;
    std::vector<std::string> Log;
  };
  const std::vector<TCall> cases = {
      {"SendChatMessage('hi there')", {"chat:hi there"}, {}},
      {"SendChatMessage()", {"chat:"}, {}},
      {"SendChatMessage(12)", {"chat:12"}, {}},
      {"SendChatMessage({})", {"chat:"}, {}},
      {"SetServer('10.0.0.1', '10.0.0.2')", {"server:10.0.0.1,10.0.0.2"}, {}},
      {"SetServer('10.0.0.1')", {"server:10.0.0.1,"}, {}},
      {"SetServer()", {"server:,"}, {}},
      {"print('hello')", {}, {"hello"}},
      {"print(5)", {}, {"5"}},
      {"print(12.5)", {}, {"12.5"}},
      {"print('a', 'b')", {}, {"a"}},
      {"print()", {}, {""}},
      {"print(nil, 'b')", {}, {""}},
      {"print({})", {}, {""}},
      {"print(true)", {}, {""}},
      {"RunScript('print(\"nested\")')", {}, {"nested"}},
      {"RunScript()", {}, {}},
      {"RunScript('x = = 1')", {}, {"[string \"line\"]:1: unexpected symbol near '='"}},
      {"include('none.lua')", {}, {"Loading none.lua", "Error: File `none.lua` does not exist"}},
      {"include()", {}, {"Loading ", "Error: File `` does not exist"}},
  };
  for (const TCall& c : cases) {
    TFakeGame::Calls.clear();
    NewLogMessages();
    RunChunk(c.Chunk);
    EXPECT_EQ(TFakeGame::Calls, c.Calls) << c.Chunk;
    EXPECT_EQ(NewLogMessages(), c.Log) << c.Chunk;
  }
}

TEST_F(LuaApiTest, IncludeRunsTheFileInTheSameState) {
  WriteFileBytes("Interface/more.lua", "function Greet() return 'hi ' .. name end\n");
  RunChunk("name = 'Bob' include('Interface/more.lua') greeting = Greet()");
  EXPECT_EQ(Global("greeting"), "string hi Bob");
}

TEST_F(LuaApiTest, RegistrationOrder) {
  const std::vector<std::string> expected = {
      "print",
      "RunScript",
      "include",
      "SendChatMessage",
      "SetServer",
      "GetFPS",
      "GetClipBoard",
      "GetControlState",
      "GetNbUnitSelect",
      "GetHP",
      "GetMP",
      "GetMaxHP",
      "GetMaxMP",
      "GetUnitNamebyID",
      "GetUnitSelectedID",
      "GetPlayerID",
      "GetUnitDefensebyID",
      "GetUnitDamagebyID",
      "GetUnitOrderbyID",
      "GetUnitEffectsCountbyID",
      "GetUnitEffectID",
      "SetText",
      "GetPath",
      "SetPath",
      "GetPath",
      "SetVisible",
      "IsVisible",
      "GetText",
      "GetWarning",
      "GetAbilityName",
      "GetOrderName",
      "TakeHeldLines",
      "HoldKeyboard",
      "TakeScrollSteps",
      "GetTextWidth",
      "GetConsoleLines",
  };
  std::vector<std::string> names;
  for (const TLuaFunction& f : LuaFunctions) names.push_back(f.Name);
  EXPECT_EQ(names, expected);
  // The later of two names wins; the program's print replaced the library's.
  lua_State* L = ScriptState();
  lua_getglobal(L, "GetPath");
  EXPECT_EQ(lua_tocfunction(L, -1), LuaFunctions[24].Function);
  lua_getglobal(L, "print");
  EXPECT_EQ(lua_tocfunction(L, -1), LuaFunctions[0].Function);
  lua_pop(L, 2);
}

// Finalizers that raise run only where no C++ object lives: the garbage here
// is made inside a script function (a fresh text on every call), so a
// collector step inside the function would run them there (the sanitizer
// build sees any object jumped over as a leak).
TEST_F(LuaApiTest, FinalizersThatRaiseNeverJumpOverAFunctionsObjects) {
  TFakeGame::FreshWarnings = true;
  RunChunk(
      "for i = 1, 300 do getmetatable(newproxy(true)).__gc = function() error('in gc', 0) end end "
      "collectgarbage('collect')");  // the first one raises here; the rest stay due
  for (int round = 0; round < 400; ++round) {
    NewLogMessages();
    EXPECT_NO_THROW(RunChunk("for i = 1, 2000 do GetWarning() end"));
    if (NewLogMessages().empty()) break;  // every finalizer has run
  }
  RunChunk("after = GetUnitNamebyID(7)");
  EXPECT_EQ(Global("after"), "string Zergling");
}

// Garbage made inside script functions is still collected in a loop that
// calls nothing else.
TEST_F(LuaApiTest, ALoopOfScriptFunctionsDoesNotStarveTheCollector) {
  TFakeGame::FreshWarnings = true;
  RunChunk(
      "peak = 0 for i = 1, 50000 do GetWarning() local kb = collectgarbage('count') "
      "if kb > peak then peak = kb end end");
  lua_getglobal(ScriptState(), "peak");
  const double peakKb = lua_tonumber(ScriptState(), -1);
  lua_pop(ScriptState(), 1);
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, 10000) << "50000 texts of 1 kB would be 50 MB uncollected";
}

TEST(OrderCodes, EveryKindByte) {
  const int32_t codes[] = {2, 1, 4, 3, 1, 4, 5, 6};
  for (int kind = 0; kind < 256; ++kind) {
    const int low = kind & 0x7F;
    EXPECT_EQ(OrderCode(static_cast<uint8_t>(kind)), low < 8 ? codes[low] : 0) << kind;
  }
}

// The lines no "AddLine" had, with their levels, oldest first, and each once.
TEST_F(LuaApiTest, TakeHeldLinesHandsOverWhatNoScriptHadOnce) {
  TakeHeldLines();
  LineSink = nullptr;
  WriteLog("chatter", 0);
  WriteLog("a warning", 1);
  ReportError("Error: it failed");
  ConsoleAddLine("on the console");
  ConsoleAddLine("20 bytes sent to 127.0.0.1", TrafficLine);
  RunChunk(
      "held = TakeHeldLines() n = table.getn(held) "
      "all = '' for i = 1, n do all = all .. held[i].level .. ':' .. held[i].text .. '|' end "
      "again = table.getn(TakeHeldLines())");
  EXPECT_EQ(Global("n"), "number 5");
  EXPECT_EQ(Global("all"),
            "string 0:chatter|1:a warning|2:Error: it failed|3:on the console|"
            "4:20 bytes sent to 127.0.0.1|");
  EXPECT_EQ(Global("again"), "number 0");
}

// FindUnit straight from C++: the rounding and the range at the edges.
TEST_F(LuaApiTest, FindUnitRoundsAndRefusesWhatNoIntegerHolds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, const char*>> cases = {
      {7, "Zergling"},
      {6.5, nullptr},
      {7.5, "Altar"},
      {-0.4, "Zero"},
      {-2147483648.0, "Lowest"},
      {-2147483648.4, "Lowest"},
      {-2147483648.6, nullptr},
      {2147483647.6, nullptr},
      {nan, nullptr},
      {inf, nullptr},
      {-inf, nullptr},
  };
  for (const auto& [id, name] : cases) {
    const std::optional<TScriptUnit> u = FindUnit(id);
    if (name) {
      ASSERT_TRUE(u) << id;
      EXPECT_EQ(u->TypeName, name) << id;
    } else {
      EXPECT_FALSE(u) << id;
    }
  }
}

}  // namespace

// ---- The interface's own extras: the keyboard, scrolling, text widths, the
// console's stored lines.
namespace {

TEST_F(LuaApiTest, HoldKeyboardHoldsUntilLetGoOrTheNextLoad) {
  const struct {
    const char* call;
    bool held;
  } cases[] = {
      {"HoldKeyboard(true)", true}, {"HoldKeyboard(false)", false}, {"HoldKeyboard(1)", true},
      {"HoldKeyboard()", false},    {"HoldKeyboard('yes')", true},  {"HoldKeyboard(nil)", false},
  };
  for (const auto& c : cases) {
    RunChunk(c.call);
    EXPECT_EQ(InterfaceHoldsKeyboard, c.held) << c.call;
  }
  RunChunk("HoldKeyboard(true)");
  AddScrollSteps(4);
  LoadInterface();  // no interface files here: an empty interface, and the keyboard free
  EXPECT_FALSE(InterfaceHoldsKeyboard);
  EXPECT_EQ(TakeScrollSteps(), 0);
}

TEST_F(LuaApiTest, TakeScrollStepsCountsUntilTaken) {
  TakeScrollSteps();
  AddScrollSteps(1);
  AddScrollSteps(1);
  AddScrollSteps(1);
  AddScrollSteps(-1);
  RunChunk("first = TakeScrollSteps() second = TakeScrollSteps()");
  EXPECT_EQ(Global("first"), "number 2");
  EXPECT_EQ(Global("second"), "number 0");
  AddScrollSteps(2000000000);
  AddScrollSteps(2000000000);  // saturates instead of overflowing
  EXPECT_GT(TakeScrollSteps(), 0);
}

// Widths in the drawing font's pixels, read from Fonts/Thorndale16.glf.
TEST_F(LuaApiTest, GetTextWidthMeasuresWithTheDrawingFont) {
  glf::Font f;  // 'A' 2 pixels wide, 'B' 1
  f.width = 4;
  f.height = 2;
  f.first = 65;
  f.last = 66;
  f.glyphs = {{0.5f, 1, 0, 0, 0.5f, 1}, {0.25f, 0.5f, 0.5f, 0, 0.75f, 0.5f}};
  f.image.assign(4 * 2 * 2, 0);
  glf::WriteGlf("Fonts/Thorndale16.glf", f);
  LoadInterface();  // the font is read again after every load
  RunChunk(
      "ab = GetTextWidth('AB') aba = GetTextWidth('ABA') none = GetTextWidth('') "
      "outside = GetTextWidth('C\\233') number = GetTextWidth(12)");
  EXPECT_EQ(Global("ab"), "number 3");
  EXPECT_EQ(Global("aba"), "number 5");
  EXPECT_EQ(Global("none"), "number 0");
  EXPECT_EQ(Global("outside"), "number 0");  // characters the font lacks take no room
  EXPECT_EQ(Global("number"), "number 0");
}

TEST_F(LuaApiTest, GetConsoleLinesGivesTheStoreOldestFirstAndTakesNothing) {
  ResetConsole();
  RunChunk("n = table.getn(GetConsoleLines())");
  EXPECT_EQ(Global("n"), "number 0");
  ConsoleAddLine("first");
  ConsoleAddLine("");
  ConsoleAddLine("20 bytes sent to 127.0.0.1", TrafficLine);
  const char* all =
      "lines = GetConsoleLines() n = table.getn(lines) "
      "all = '' for i = 1, n do all = all .. lines[i].level .. ':' .. lines[i].text .. '|' end";
  RunChunk(all);
  EXPECT_EQ(Global("n"), "number 3");
  EXPECT_EQ(Global("all"), "string 3:first|3:|4:20 bytes sent to 127.0.0.1|");
  // The store keeps the latest 36.
  for (int i = 1; i <= 40; ++i) ConsoleAddLine("line " + std::to_string(i));
  RunChunk(all);
  EXPECT_EQ(Global("n"), "number 36");
  RunChunk("oldest = lines[1].text newest = lines[36].text");
  EXPECT_EQ(Global("oldest"), "string line 5");
  EXPECT_EQ(Global("newest"), "string line 40");
  ResetConsole();
}

}  // namespace
