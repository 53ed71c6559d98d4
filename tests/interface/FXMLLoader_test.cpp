// The interface loader: LoadInterface's steps as the log, the console and the
// registry show them; elements and attributes; inheritance with "$parent"
// names; handlers and includes; and the bounds that keep hostile files from
// looping, overflowing the stack or corrupting the registry.
#include "interface/FXMLLoader.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "assets/FFonts.h"
#include "base/FConsole.h"
#include "interface/FInterfaceUtils.h"
#include "scripting/FLuaFunctions.h"
#include "scripting/ScriptFixture.h"

namespace {

// Every element but the root is listed exactly once as a child of a frame
// read before it (so the frame tree has no cycle), every index names an
// element, no list passes its capacity, no frame nests deeper than the
// open-frame stack allows, and the stack is back to the root alone.
void ExpectConsistent() {
  std::vector<int> frames(FrameTable.size()), textures(TextureTable.size()), strings(FontStringTable.size());
  std::vector<size_t> depth(FrameTable.size(), 0);
  const auto inFrames = [](int32_t i) { return i >= 0 && size_t(i) < FrameTable.size(); };
  for (size_t f = 0; f < FrameTable.size(); ++f) {
    const FrameType& frame = *FrameTable[f];
    ASSERT_TRUE(inFrames(frame.parent) && inFrames(frame.relativeTo)) << f;
    ASSERT_LE(frame.childFrames.size(), ChildCapacity);
    ASSERT_LE(frame.childTextures.size(), ChildCapacity);
    ASSERT_LE(frame.childFontStrings.size(), ChildCapacity);
    for (const int32_t c : frame.childFrames) {
      ASSERT_TRUE(inFrames(c) && size_t(c) > f) << f << " lists frame " << c;
      ++frames[size_t(c)];
      depth[size_t(c)] = depth[f] + 1;
      ASSERT_LT(depth[size_t(c)], OpenFrameCapacity);
    }
    for (const int32_t c : frame.childTextures) {
      ASSERT_TRUE(c >= 0 && size_t(c) < TextureTable.size());
      ++textures[size_t(c)];
    }
    for (const int32_t c : frame.childFontStrings) {
      ASSERT_TRUE(c >= 0 && size_t(c) < FontStringTable.size());
      ++strings[size_t(c)];
    }
  }
  EXPECT_EQ(frames[0], 0);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], 1) << "frame " << i;
  for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(textures[i], 1) << "texture " << i;
  for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(strings[i], 1) << "font string " << i;
  for (const auto& t : TextureTable) EXPECT_TRUE(inFrames(t->parent) && inFrames(t->relativeTo));
  for (const auto& s : FontStringTable) EXPECT_TRUE(inFrames(s->parent) && inFrames(s->relativeTo));
  EXPECT_EQ(OpenFrameStack, std::vector<int32_t>{0});
}

const FrameType& Frame(const char* name) {
  const std::optional<int32_t> i = FindFrame(name);
  if (!i) throw std::runtime_error(std::string("no frame ") + name);
  return *FrameTable[size_t(*i)];
}
int32_t FrameIndex(const char* name) { return FindFrame(name).value_or(-1); }

std::vector<std::string> ChildNames(const FrameType& f) {
  std::vector<std::string> out;
  for (const int32_t c : f.childFrames) out.push_back(FrameTable[size_t(c)]->name);
  return out;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

class LoaderTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    DefaultFont = GlfFont{};
    ConsoleLines = {};
  }
  void TearDown() override {
    ScriptTest::TearDown();
    DefaultFont = GlfFont{};
    ResetInterface();
  }

  static void WriteRoot(const std::string& xml) { WriteFileBytes(InterfaceRootFile, xml); }

  // The root file read into a fresh registry in the fixture's script state
  // (so C functions the test registers stay), as LoadInterface reads it.
  void Load(const std::string& xml) {
    WriteRoot(xml);
    ResetInterface();
    LoadInterfaceFile(InterfaceRootFile);
  }
};

// ---- LoadInterface ------------------------------------------------------------

TEST_F(LoaderTest, AMissingRootFileLeavesTheRootAloneAndTheLoadGoesOn) {
  RunChunk("leftover = 1");
  NewLogMessages();
  LoadInterface();
  EXPECT_EQ(NewLogMessages(), (std::vector<std::string>{
                                  "Loading Interface/Interface.xml",
                                  "Error: File `Interface/Interface.xml` does not exist",
                                  "Interface Loaded",
                                  "-Interface : 1600x1200",
                              }));
  EXPECT_EQ(FrameTable.size(), 1u);
  EXPECT_TRUE(TextureTable.empty() && FontStringTable.empty());
  EXPECT_TRUE(ScriptingReady);
  EXPECT_EQ(Global("leftover"), "nil");  // a fresh script state
  ExpectConsistent();
}

// The steps in their order: the scripts run while the file is read define
// "AddLine"; it gets nothing before the flag is set and every line after,
// "Interface Loaded" excluded and the listing included.
TEST_F(LoaderTest, LoadInterfaceReadsLogsSetsTheFlagAndListsInThatOrder) {
  // "A" 10 wide, "B" 5: the measured sizes differ from what the file says.
  DefaultFont.TexWidth = 100;
  DefaultFont.TexHeight = 20;
  DefaultFont.StartChar = 'A';
  DefaultFont.EndChar = 'B';
  DefaultFont.Chars = {{0.1f, 0.5f, 0, 0, 0, 0}, {0.05f, 0.25f, 0, 0, 0, 0}};
  WriteRoot(R"(<Ui>
  <Script file="chat.lua">-- console text</Script>
  <Frame name="Panel" width="200" height="100">
    <OnLoad>lines = {} function AddLine(t) table.insert(lines, t) end</OnLoad>
    <Texture name="Back" path="Textures\Panel.tga"/>
    <FontString name="Title" text="AAB" width="999" height="999"/>
    <Frame name="Inner" width="20" height="10"><Texture name="Dot" width="2" height="3"/></Frame>
  </Frame>
  <Texture name="Wall"/>
</Ui>)");
  NewLogMessages();
  LoadInterface();
  const std::vector<std::string> listing = {
      "-Interface : 1600x1200",     "- Texture: Wall : 1600x1200",  "- Panel : 200x100",
      "-  Texture: Back : 200x100", "-  FontString: Title : 25x10", "-  Inner : 20x10",
      "-   Texture: Dot : 2x3",
  };
  std::vector<std::string> expected = {"Loading Interface/Interface.xml", "Interface Loaded"};
  expected.insert(expected.end(), listing.begin(), listing.end());
  EXPECT_EQ(NewLogMessages(), expected);
  EXPECT_EQ(RecordedLines(), listing);
  EXPECT_EQ(ConsoleLines[1], "chat.lua");
  EXPECT_EQ(ConsoleLines[0], "-- console text");
  const FontStringType& title = *FontStringTable[0];
  EXPECT_EQ(title.width, 25);
  EXPECT_EQ(title.height, 10);
  ExpectConsistent();
}

// ---- Elements and attributes ---------------------------------------------------

TEST(LoaderAnchorPoint, NamesInAnyCaseAndEverythingElseIsTopLeft) {
  const std::vector<std::pair<const char*, AnchorPoint>> cases = {
      {"TOP", AnchorPoint::TOP},
      {"bottom", AnchorPoint::BOTTOM},
      {"Left", AnchorPoint::LEFT},
      {"rIGHT", AnchorPoint::RIGHT},
      {"center", AnchorPoint::CENTER},
      {"topleft", AnchorPoint::TOPLEFT},
      {"BottomLeft", AnchorPoint::BOTTOMLEFT},
      {"topright", AnchorPoint::TOPRIGHT},
      {"BOTTOMright", AnchorPoint::BOTTOMRIGHT},
      {"MIDDLE", AnchorPoint::TOPLEFT},
      {"", AnchorPoint::TOPLEFT},
      {" TOP", AnchorPoint::TOPLEFT},
      {"TOP RIGHT", AnchorPoint::TOPLEFT},
      {"CENTRE", AnchorPoint::TOPLEFT},
  };
  for (const auto& [text, point] : cases) EXPECT_EQ(ParseAnchorPoint(text), point) << text;
}

TEST_F(LoaderTest, FramesTexturesAndFontStringsTakeTheirAttributesAndAnchors) {
  Load(R"(<Ui>
  <Frame name="Box" width="300" height="200" hidden="true" EnableMouse="true" EnableKeyboard="yes">
    <Anchor point="bottomright" relativePoint="Center" x="-4" y="7"/>
    <Anchor x="5"/>
    <Texture name="Pic" height="50" path="Textures\Pic.tga" top="25" left="12.5" bottom="-50" virtual="true">
      <Anchor point="MIDDLE" relativeTo="Interface"/>
      <Frame name="NotRead"/>
    </Texture>
    <FontString name="Label" size="14" path="Fonts/Big" text="Hello" hidden="TRUE"/>
  </Frame>
  <Frame name="Plain"/>
</Ui>)");
  const FrameType& box = Frame("Box");
  EXPECT_EQ(box.width, 300);
  EXPECT_EQ(box.height, 200);
  EXPECT_TRUE(box.hidden);
  EXPECT_FALSE(box.virtual_);
  EXPECT_TRUE(box.EnableMouse);
  EXPECT_FALSE(box.EnableKeyboard);  // only "true" sets a flag
  EXPECT_EQ(box.point, AnchorPoint::BOTTOMRIGHT);
  EXPECT_EQ(box.relativePoint, AnchorPoint::CENTER);
  EXPECT_EQ(box.x, 5);  // the later Anchor wins
  EXPECT_EQ(box.y, 7);  // what it does not give stays
  EXPECT_EQ(box.parent, 0);
  EXPECT_EQ(box.relativeTo, 0);

  ASSERT_EQ(TextureTable.size(), 1u);
  const TextureType& pic = *TextureTable[0];
  EXPECT_EQ(pic.name, "Pic");
  EXPECT_EQ(pic.parent, FrameIndex("Box"));
  EXPECT_EQ(pic.width, 300);  // the parent's, by default
  EXPECT_EQ(pic.height, 50);
  EXPECT_EQ(pic.path, "Textures\\Pic.tga");
  EXPECT_FLOAT_EQ(pic.top, 0.25f);
  EXPECT_FLOAT_EQ(pic.left, 0.125f);
  EXPECT_FLOAT_EQ(pic.bottom, -0.5f);
  EXPECT_FLOAT_EQ(pic.right, 1.0f);
  EXPECT_TRUE(pic.virtual_);
  EXPECT_EQ(pic.point, AnchorPoint::TOPLEFT);
  EXPECT_EQ(pic.relativeTo, 0);
  EXPECT_EQ(FindFrame("NotRead"), std::nullopt);  // a texture's children are not handled

  ASSERT_EQ(FontStringTable.size(), 1u);
  const FontStringType& label = *FontStringTable[0];
  EXPECT_EQ(label.size, 14);
  EXPECT_EQ(label.path, "Fonts/Big");
  EXPECT_EQ(label.text, "Hello");
  EXPECT_FALSE(label.hidden);
  EXPECT_EQ(label.relativeTo, FrameIndex("Box"));

  const FrameType& plain = Frame("Plain");
  EXPECT_EQ(plain.width, 1600);
  EXPECT_EQ(plain.height, 1200);
  EXPECT_FALSE(plain.hidden || plain.EnableMouse);
  EXPECT_EQ(ChildNames(*FrameTable[0]), (std::vector<std::string>{"Box", "Plain"}));
  ExpectConsistent();
}

TEST_F(LoaderTest, ElementsOutsideEveryFrameBelongToTheRoot) {
  Load(R"(<Ui><Texture name="T"/><Scripts><OnUpdate>x = 1</OnUpdate></Scripts><FontString name="S"/></Ui>)");
  EXPECT_EQ(FrameTable[0]->childTextures, std::vector<int32_t>{0});
  EXPECT_EQ(FrameTable[0]->childFontStrings, std::vector<int32_t>{0});
  EXPECT_EQ(TextureTable[0]->parent, 0);
  EXPECT_EQ(TextureTable[0]->width, 1600);
  EXPECT_EQ(FrameTable[0]->scripts.OnUpdate, "x = 1");
  ExpectConsistent();
}

TEST_F(LoaderTest, AnUnknownRootElementLoadsNothingAndReportsNothing) {
  NewLogMessages();
  Load(R"(<Interface><Frame name="A"/><Texture name="T"/></Interface>)");
  EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"Loading Interface/Interface.xml"});
  EXPECT_EQ(FrameTable.size(), 1u);
  EXPECT_TRUE(TextureTable.empty());
  EXPECT_EQ(ConsoleLines[0], "");
}

// Unknown elements are skipped with everything inside them; the names are
// compared with their letter case.
TEST_F(LoaderTest, UnknownElementsAreSkippedWithTheirContent) {
  Load(
      R"(<Ui><Layers><Frame name="Hidden"/></Layers><frame name="Lower"/><!-- <Frame name="C"/> -->text<Frame name="Kept"/></Ui>)");
  EXPECT_EQ(ChildNames(*FrameTable[0]), std::vector<std::string>{"Kept"});
}

TEST_F(LoaderTest, AFileThatDoesNotParseIsReportedOnTheConsoleAndNotUsed) {
  Load(R"(<Ui><Frame name="First"/><Frame name="A"></Ui>)");
  EXPECT_EQ(ConsoleLines[0], "Error loading Interface/Interface.xml: Start-end tags mismatch");
  EXPECT_EQ(FrameTable.size(), 1u);
  Load("");
  EXPECT_EQ(ConsoleLines[0], "Error loading Interface/Interface.xml: No document element found");
}

TEST_F(LoaderTest, ParentChangesOnlyTheParentField) {
  NewLogMessages();
  Load(R"(<Ui>
  <Frame name="Big" width="800" height="600"/>
  <Frame name="Holder" width="100" height="50">
    <Frame name="Adopted" parent="Big"/>
    <Frame name="Orphan" parent="Nobody"/>
  </Frame>
</Ui>)");
  const FrameType& adopted = Frame("Adopted");
  EXPECT_EQ(adopted.parent, FrameIndex("Big"));
  EXPECT_EQ(adopted.relativeTo, FrameIndex("Big"));
  EXPECT_EQ(adopted.width, 800);
  EXPECT_EQ(ChildNames(Frame("Holder")), (std::vector<std::string>{"Adopted", "Orphan"}));
  EXPECT_TRUE(Frame("Big").childFrames.empty());
  const FrameType& orphan = Frame("Orphan");
  EXPECT_EQ(orphan.parent, FrameIndex("Holder"));
  EXPECT_EQ(orphan.width, 100);
  EXPECT_EQ(Count(NewLogMessages(), "Error: Frame `Nobody` does not exist"), 1u);
  ExpectConsistent();
}

// The first of two frames of one name is the one anchors and look-ups find;
// an anchor naming no frame keeps relativeTo.
TEST_F(LoaderTest, AnchorsFindTheFirstFrameOfAName) {
  NewLogMessages();
  Load(R"(<Ui><Frame name="Twin"/><Frame name="Twin"/>
  <Frame name="User"><Anchor relativeTo="Twin"/></Frame>
  <Frame name="Lost"><Anchor relativeTo="Nowhere"/></Frame></Ui>)");
  EXPECT_EQ(Frame("User").relativeTo, 1);
  EXPECT_EQ(Frame("Lost").relativeTo, 0);
  EXPECT_EQ(Count(NewLogMessages(), "Error: Frame `Nowhere` does not exist"), 1u);
}

// A frame anchored to itself is anchored to its parent, with one log line;
// the layout then keeps it in place pass after pass.
TEST_F(LoaderTest, ASelfAnchorIsLoggedOnceAndTakesTheParent) {
  NewLogMessages();
  Load(R"(<Ui><Frame name="Box" width="100" height="50">
    <Frame name="Self" width="10" height="10"><Anchor relativeTo="Self" x="5"/></Frame></Frame></Ui>)");
  EXPECT_EQ(Frame("Self").relativeTo, FrameIndex("Box"));
  EXPECT_EQ(Count(NewLogMessages(), "Error: Frame `Self` is anchored to itself; anchored to its parent"), 1u);
  auto& self = *FrameTable[size_t(FrameIndex("Self"))];
  for (int pass = 0; pass < 3; ++pass) LayoutComponent(self);
  EXPECT_EQ(self.absLeft, 5);
}

// ---- Inheritance ---------------------------------------------------------------

TEST_F(LoaderTest, InheritCopiesTheTemplateWithParentNamesSettledParentFirst) {
  Load(R"(<Ui>
  <Frame name="BagTemplate" virtual="true" width="64" height="64" EnableMouse="true">
    <Anchor point="TOP" x="3" y="4"/>
    <Texture name="$parentGlow" path="glow.tga" top="10" width="8"/>
    <FontString name="$parentCount" text="0" size="9"/>
    <Frame name="$parentIcon" width="32">
      <Frame name="$parentBorder" height="2"/>
    </Frame>
    <Scripts><OnUpdate>u()</OnUpdate><OnClick>c()</OnClick></Scripts>
  </Frame>
  <Frame name="$parentSlot" virtual="true"><Frame name="$parentIcon"/></Frame>
  <Frame name="Holder" width="500">
    <Frame name="Bag1" inherit="BagTemplate" width="70"><Frame name="Own"/></Frame>
    <Frame inherit="$parentSlot"/>
  </Frame>
</Ui>)");
  const FrameType& bag = Frame("Bag1");
  EXPECT_EQ(bag.width, 70);   // its own attribute wins
  EXPECT_EQ(bag.height, 64);  // the template's
  EXPECT_FALSE(bag.virtual_);
  EXPECT_TRUE(bag.EnableMouse);
  EXPECT_EQ(bag.point, AnchorPoint::TOP);
  EXPECT_EQ(bag.x, 3);
  EXPECT_EQ(bag.relativeTo, FrameIndex("Holder"));
  EXPECT_EQ(bag.scripts.OnUpdate, "u()");
  EXPECT_EQ(bag.scripts.OnClick, "c()");
  EXPECT_EQ(ChildNames(bag), (std::vector<std::string>{"Bag1Icon", "Own"}));  // copies first

  const FrameType& icon = Frame("Bag1Icon");
  EXPECT_EQ(icon.parent, FrameIndex("Bag1"));
  EXPECT_EQ(icon.relativeTo, FrameIndex("Bag1"));
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(ChildNames(icon), std::vector<std::string>{"Bag1IconBorder"});
  EXPECT_EQ(Frame("Bag1IconBorder").parent, FrameIndex("Bag1Icon"));
  EXPECT_EQ(Frame("Bag1IconBorder").height, 2);

  const TextureType& glow = *TextureTable[size_t(FindTexture("Bag1Glow").value())];
  EXPECT_EQ(glow.parent, FrameIndex("Bag1"));
  EXPECT_EQ(glow.path, "glow.tga");
  EXPECT_FLOAT_EQ(glow.top, 0.1f);
  EXPECT_EQ(glow.width, 8);
  const FontStringType& count = *FontStringTable[size_t(FindFontString("Bag1Count").value())];
  EXPECT_EQ(count.text, "0");
  EXPECT_EQ(count.size, 9);
  EXPECT_EQ(count.parent, FrameIndex("Bag1"));

  // Unnamed: the template's name with "$parent" replaced by its own parent's.
  EXPECT_EQ(ChildNames(Frame("Holder")), (std::vector<std::string>{"Bag1", "HolderSlot"}));
  EXPECT_EQ(ChildNames(Frame("HolderSlot")), std::vector<std::string>{"HolderSlotIcon"});
  ExpectConsistent();
}

TEST_F(LoaderTest, AHiddenTemplateHidesEveryCopyAndTheFileCannotShowIt) {
  Load(R"(<Ui>
  <Frame name="T" virtual="true" hidden="true"><Frame name="$parentKid" hidden="true"/></Frame>
  <Frame name="A" inherit="T" hidden="false"/>
  <Frame name="V" virtual="true"/>
  <Frame name="B" inherit="V" hidden="true"/>
</Ui>)");
  EXPECT_TRUE(Frame("A").hidden);
  EXPECT_TRUE(Frame("AKid").hidden);
  EXPECT_TRUE(Frame("B").hidden);
  EXPECT_FALSE(Frame("B").virtual_);
}

TEST_F(LoaderTest, AMissingTemplateIsLoggedAndNothingIsCopied) {
  NewLogMessages();
  Load(R"(<Ui><Frame name="A" inherit="Ghost" width="5"/></Ui>)");
  EXPECT_EQ(Count(NewLogMessages(), "Error: Frame `Ghost` does not exist"), 1u);
  EXPECT_EQ(Frame("A").width, 5);
  EXPECT_TRUE(Frame("A").childFrames.empty());
}

// A frame that inherits itself or a frame still open around it copies what
// that frame holds when the copy starts, no more.
TEST_F(LoaderTest, InheritingItselfOrAnOpenAncestorCopiesWhatIsThere) {
  Load(R"(<Ui>
  <Frame name="Self" inherit="Self" width="9"/>
  <Frame name="A"><Frame name="B"><Frame name="C" inherit="A"/></Frame></Frame>
</Ui>)");
  EXPECT_EQ(Frame("Self").width, 9);
  EXPECT_TRUE(Frame("Self").childFrames.empty());
  // C copies A, which then held B, which then held nothing.
  EXPECT_EQ(ChildNames(Frame("C")), std::vector<std::string>{"B"});
  EXPECT_EQ(FrameTable.size(), 6u);
  ExpectConsistent();
}

// Siblings inheriting their open parent double its subtree each time; the
// table bound stops that.
TEST_F(LoaderTest, InheritanceThatMultipliesStopsAtTheTableBound) {
  Load("<Ui><Frame name=\"A\">" + Repeat("<Frame inherit=\"A\"/>", 40) + "</Frame><Frame name=\"After\"/></Ui>");
  EXPECT_EQ(FrameTable.size(), TableCapacity);
  EXPECT_EQ(FindFrame("After"), std::nullopt);
  EXPECT_EQ(Count(LogMessages(), "Error: Frame `After` skipped: the interface holds 32768 of them already"), 1u);
  ExpectConsistent();
}

// A deep template copied deep stops where the open-frame stack would.
TEST_F(LoaderTest, CopiesDeeperThanTheStackAllowsAreSkipped) {
  std::string xml = "<Ui><Frame name=\"T\" virtual=\"true\">" + Repeat("<Frame name=\"t\">", 300) +
                    Repeat("</Frame>", 300) + "</Frame>" + Repeat("<Frame name=\"d\">", 300) +
                    "<Frame name=\"Copy\" inherit=\"T\"/>" + Repeat("</Frame>", 300) + "</Ui>";
  Load(xml);
  // Copy sits 301 below the root; its copied chain reaches 511.
  EXPECT_EQ(FrameTable.size(), 1 + 301 + 300 + 1 + 210u);
  EXPECT_EQ(Count(LogMessages(), "Error: Frame `t` skipped: copy nests deeper than 511"), 1u);
  ExpectConsistent();
}

// ---- Handlers and scripts ------------------------------------------------------

TEST_F(LoaderTest, HandlersStoreTheirTextAndOnLoadRunsWithWhatPrecedesIt) {
  NewLogMessages();
  Load(R"(<Ui>
  <Frame name="Before"/>
  <Frame name="Main">
    <Scripts>
      <OnUpdate>  a = 1 </OnUpdate>
      <OnEvent><![CDATA[if x < 1 then end]]></OnEvent>
      <OnKeyDown>k<b>e</b><!-- not this -->y</OnKeyDown>
    </Scripts>
    <OnEnter>e()</OnEnter><OnLeave>l()</OnLeave><OnClick>c()</OnClick>
    <OnLoad>before = IsVisible("Before") later = IsVisible("Later") count = (count or 0) + 1</OnLoad>
    <OnLoad></OnLoad>
  </Frame>
  <Frame name="Later"/>
</Ui>)");
  const ScriptsType& s = Frame("Main").scripts;
  EXPECT_EQ(s.OnUpdate, "  a = 1 ");
  EXPECT_EQ(s.OnEvent, "if x < 1 then end");
  EXPECT_EQ(s.OnKeyDown, "key");  // the character data of everything inside, comments left out
  EXPECT_EQ(s.OnEnter, "e()");
  EXPECT_EQ(s.OnLeave, "l()");
  EXPECT_EQ(s.OnClick, "c()");
  EXPECT_EQ(s.OnLoad, "");  // the second OnLoad replaced the text and ran nothing
  EXPECT_EQ(Global("before"), "boolean true");
  EXPECT_EQ(Global("later"), "boolean false");
  EXPECT_EQ(Global("count"), "number 1");
  EXPECT_EQ(Global("a"), "nil");  // only OnLoad runs while the file is read
  EXPECT_EQ(Count(NewLogMessages(), "Error: Frame `Later` does not exist"), 1u);
}

TEST_F(LoaderTest, IncludeRunsTheScriptBeforeReadingTheFileIntoTheEnclosingFrame) {
  WriteFileBytes("Interface/first.lua", "order = (order or '') .. 'lua'");
  WriteFileBytes("Interface/second.xml",
                 R"(<Ui><Frame name="Included"><OnLoad>order = order .. ',xml'</OnLoad></Frame></Ui>)");
  NewLogMessages();
  Load(R"(<Ui><Frame name="Host"><Include lua="Interface/first.lua" xml="Interface\second.xml"/>
  <Frame name="Next"/></Frame><Include xml="Interface/none.xml"/></Ui>)");
  EXPECT_EQ(Global("order"), "string lua,xml");
  EXPECT_EQ(ChildNames(Frame("Host")), (std::vector<std::string>{"Included", "Next"}));
  const std::vector<std::string> log = NewLogMessages();
  const std::vector<std::string> want = {"Loading Interface/Interface.xml", "Loading Interface/first.lua",
                                         "Loading Interface\\second.xml", "Loading Interface/none.xml",
                                         "Error: File `Interface/none.xml` does not exist"};
  EXPECT_EQ(log, want);
  ExpectConsistent();
}

// A file that includes itself twice reads 32 nested copies along the first
// include, then refuses every include until it is back at the top: the
// second include at the top starts one more chain, no branching below.
TEST_F(LoaderTest, AnIncludeThatReachesItselfStopsAtTheNestingBound) {
  WriteFileBytes("Interface/loop.xml", R"(<Ui><Include xml="Interface/Interface.xml"/></Ui>)");
  Load(R"(<Ui><Frame name="F"/><Include xml="Interface/loop.xml"/><Include xml="Interface/Interface.xml"/></Ui>)");
  const std::vector<std::string> log = LogMessages();
  // First chain: root, loop, root, loop ... 32 includes; second: 32 more.
  EXPECT_EQ(Count(log, "Error: includes nested deeper than 32, `Interface/loop.xml` not read"), 1u);
  EXPECT_EQ(Count(log, "Error: includes nested deeper than 32, `Interface/Interface.xml` not read"), 1u);
  EXPECT_EQ(Count(log, "Loading Interface/Interface.xml") + Count(log, "Loading Interface/loop.xml"), 1u + 32 + 32);
  EXPECT_EQ(FrameTable.size(), 1u + 1 + 16 + 16);
  ExpectConsistent();
}

// ---- Bounds and bad values ------------------------------------------------------

TEST_F(LoaderTest, ChildrenPastTheCapacityAreSkippedAndNotAdded) {
  struct TCase {
    std::string element;
    std::string listed;
  };
  for (const TCase& c :
       std::vector<TCase>{{"Frame", "child frames"}, {"Texture", "textures"}, {"FontString", "font strings"}}) {
    NewLogMessages();
    Load("<Ui><Frame name=\"Full\">" + Repeat("<" + c.element + "/>", ChildCapacity) + "<" + c.element +
         " name=\"Extra\"><Frame name=\"Inside\"/></" + c.element + "></Frame></Ui>");
    const FrameType& full = Frame("Full");
    const size_t n = c.element == "Frame"     ? full.childFrames.size()
                     : c.element == "Texture" ? full.childTextures.size()
                                              : full.childFontStrings.size();
    EXPECT_EQ(n, ChildCapacity) << c.element;
    EXPECT_EQ(FrameTable.size() + TextureTable.size() + FontStringTable.size(), 2 + ChildCapacity) << c.element;
    EXPECT_EQ(NewLogMessages(),
              (std::vector<std::string>{
                  "Loading Interface/Interface.xml",
                  "Error: " + c.element + " `Extra` skipped: `Full` holds 512 " + c.listed + " already"}));
    ExpectConsistent();
  }
}

TEST_F(LoaderTest, FramesNestingPastTheStackAreSkippedWithTheirContent) {
  Load("<Ui>" + Repeat("<Frame name=\"n\">", 511) + "<Frame name=\"TooDeep\"><Texture/></Frame>" +
       Repeat("</Frame>", 511) + "<Frame name=\"After\"/></Ui>");
  EXPECT_EQ(FrameTable.size(), 1u + 511 + 1);
  EXPECT_TRUE(TextureTable.empty());
  EXPECT_EQ(ChildNames(*FrameTable[0]), (std::vector<std::string>{"n", "After"}));
  EXPECT_EQ(Count(LogMessages(), "Error: Frame `TooDeep` skipped: frames nest at most 511 deep"), 1u);
  ExpectConsistent();
}

// Grouping elements nest without limit in the file; the reader stops at its
// own bound instead of running out of stack.
TEST_F(LoaderTest, DeeplyNestedGroupingStopsAtTheElementBound) {
  Load("<Ui>" + Repeat("<Frames>", 20000) + "<Frame name=\"Lost\"/>" + Repeat("</Frames>", 20000) +
       "<Frame name=\"Kept\"/></Ui>");
  EXPECT_EQ(ChildNames(*FrameTable[0]), std::vector<std::string>{"Kept"});
  EXPECT_EQ(Count(LogMessages(), "Error: elements nested deeper than 1024, `Frames` skipped"), 1u);
}

TEST_F(LoaderTest, ValuesThatAreNotNumbersAreTakenAsZeroWithALogLine) {
  struct TCase {
    const char* text;
    std::optional<int32_t> integer;  // none: 0 and a log line
    std::optional<float> percent;
  };
  const std::vector<TCase> cases = {
      {"42", 42, 0.42f},
      {" -7 ", -7, -0.07f},
      {"+8", 8, 0.08f},
      {"2147483647", INT32_MAX, 21474836.47f},
      {"-2147483648", INT32_MIN, -21474836.48f},
      {"2147483648", std::nullopt, 21474836.48f},
      {"-2147483649", std::nullopt, -21474836.49f},
      {"99999999999999999999999", std::nullopt, 1e21f},
      {"12.5", std::nullopt, 0.125f},
      {".5", std::nullopt, 0.005f},
      {"1e3", std::nullopt, 10.0f},
      {"abc", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+-5", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
      {"1e39", std::nullopt, 1e37f},
      {"1e41", std::nullopt, std::nullopt},  // a hundredth still beyond the float range
  };
  for (const TCase& c : cases) {
    const std::string v = c.text;
    NewLogMessages();
    Load("<Ui><Texture width=\"" + v + "\" top=\"" + v + "\"/><FontString size=\"" + v + "\"><Anchor y=\"" + v +
         "\"/></FontString></Ui>");
    std::vector<std::string> want = {"Loading Interface/Interface.xml"};
    const std::string bad = "` value `" + v + "` is not a 32-bit integer, 0 taken";
    if (!c.integer) want.push_back("Error: attribute `width" + bad);
    if (!c.percent) want.push_back("Error: attribute `top` value `" + v + "` is not a number, 0 taken");
    if (!c.integer) want.push_back("Error: attribute `y" + bad);
    if (!c.integer) want.push_back("Error: attribute `size" + bad);
    EXPECT_EQ(NewLogMessages(), want) << v;
    EXPECT_EQ(TextureTable[0]->width, c.integer.value_or(0)) << v;
    EXPECT_FLOAT_EQ(TextureTable[0]->top, c.percent.value_or(0.0f)) << v;
    EXPECT_EQ(FontStringTable[0]->y, c.integer.value_or(0)) << v;
    EXPECT_EQ(FontStringTable[0]->size, c.integer.value_or(0)) << v;
  }
}

// ---- Scripts that reach back into the registry ----------------------------------

// Grows the frame table far past its capacity, so it moves.
int GrowFromScript(lua_State*) {
  for (int i = 0; i < 5000; ++i) FrameTable.push_back(std::make_unique<FrameType>());
  return 0;
}

// No script function adds, removes or resets elements, which is why a load
// keeps no guard against the scripts it runs: each of them, called from an
// "OnLoad" in the middle of a load, leaves the load reading on.
TEST_F(LoaderTest, NoScriptFunctionChangesTheRegistryUnderALoad) {
  std::string calls;
  for (const TLuaFunction& f : LuaFunctions) calls += std::string("pcall(") + f.Name + ", 'S', 'B') ";
  Load(R"(<Ui><Frame name="A"><OnLoad>)" + calls + R"(</OnLoad><Frame name="B"/><Texture name="T"/>
  <FontString name="S"/></Frame><Frame name="C"/></Ui>)");
  EXPECT_EQ(FrameTable.size(), 4u);
  EXPECT_EQ(ChildNames(Frame("A")), std::vector<std::string>{"B"});
  EXPECT_EQ(FrameIndex("C"), 3);
  EXPECT_EQ(TextureTable.size(), 1u);
  EXPECT_EQ(FontStringTable.size(), 1u);
  EXPECT_EQ(FontStringTable[0]->text, "");  // SetText ran before "S" was read
  EXPECT_EQ(OpenFrameStack, std::vector<int32_t>{0});
  ExpectConsistent();
}

TEST_F(LoaderTest, AScriptThatGrowsTheTablesLeavesTheLoadOnItsFrames) {
  lua_register(ScriptState(), "Grow", GrowFromScript);
  Load(R"(<Ui><Frame name="A" width="7"><OnLoad>Grow()</OnLoad><Frame name="B"/><Texture name="T"/></Frame></Ui>)");
  EXPECT_EQ(FrameTable.size(), 2u + 5000 + 1);
  EXPECT_EQ(ChildNames(Frame("A")), std::vector<std::string>{"B"});
  EXPECT_EQ(Frame("B").parent, 1);
  EXPECT_EQ(Frame("B").width, 7);
  EXPECT_EQ(Frame("A").childTextures, std::vector<int32_t>{0});
  EXPECT_EQ(OpenFrameStack, std::vector<int32_t>{0});
}

TEST_F(LoaderTest, AfterAReloadEveryNameResolvesInTheNewLoad) {
  WriteRoot(R"(<Ui><Frame name="Panel" width="10"><OnLoad>old = 1</OnLoad></Frame></Ui>)");
  LoadInterface();
  EXPECT_EQ(FrameIndex("Panel"), 1);
  WriteRoot(R"(<Ui><Frame name="First"/><Frame name="Panel" width="20"><Texture name="Icon"/></Frame></Ui>)");
  LoadInterface();
  EXPECT_EQ(FrameIndex("Panel"), 2);
  EXPECT_EQ(Frame("Panel").width, 20);
  EXPECT_EQ(FindTexture("Icon"), 0);
  EXPECT_EQ(Global("old"), "nil");
  EXPECT_TRUE(ScriptingReady);
  ExpectConsistent();
}

TEST_F(LoaderTest, ListingSurvivesBadIndicesAndCycles) {
  ResetInterface();
  FrameTable.push_back(std::make_unique<FrameType>());
  FrameTable[1]->name = "Loop";
  FrameTable[0]->childFrames = {1, 99};
  FrameTable[1]->childFrames = {1};     // a cycle only a hand-made registry has
  FrameTable[1]->childTextures = {-1};  // and an index that names nothing
  NewLogMessages();
  ListInterface(0, "-");
  const std::vector<std::string> log = NewLogMessages();
  EXPECT_EQ(log.front(), "-Interface : 1600x1200");
  EXPECT_EQ(log.size(), 1u + OpenFrameCapacity - 1);
}

}  // namespace
