// The interface registry after a reset, and the look-ups by name: the first
// element of a name, letter case counting, one error line when none has it.
#include "interface/FInterfaceUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FLogs.h"
#include "interface/FXMLLoader.h"
#include "support/TempDir.h"

namespace {

// The messages of the log, without time stamps and level words.
std::vector<std::string> LogMessages() {
  // The whole log is read again on each call, so the result also holds messages from earlier steps
  // of the same test.
  const std::string bytes = ReadFileBytes(LogFileName);
  std::vector<std::string> out;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find("\r\n", start);
    // A last line without a line end still counts; end + 2 then lies past the size and ends the
    // loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    // Only the first ": " is cut at, so a message that itself starts with "Error: " keeps that
    // part. Lines without ": " are left out.
    if (const size_t colon = line.find(": "); colon != std::string::npos) out.push_back(line.substr(colon + 2));
    start = end + 2;
  }
  return out;
}

// Appends without checking for duplicates or listing the element in a parent's child list. The new
// index is the table's size before the call: after a reset the first added frame gets 1, the first
// texture 0.
template <class T>
void Add(std::vector<std::unique_ptr<T>>& table, const std::string& name) {
  auto e = std::make_unique<T>();
  e->name = name;
  table.push_back(std::move(e));
}

// The tables are globals, so each test starts from a reset registry and resets it again at the
// end, leaving no elements for tests that follow. The log is opened first because the look-ups
// report into it.
struct RegistryTest : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    OpenLog();
    ResetInterface();
  }
  void TearDown() override { ResetInterface(); }
};

// Dirties all three tables, the open-frame stack and the root itself, since a reset that only
// dropped the extra elements would leave the root's child list and hidden flag changed.
TEST_F(RegistryTest, AResetLeavesTheRootFrameAlone) {
  Add(FrameTable, "Extra");
  Add(TextureTable, "Tex");
  Add(FontStringTable, "Font");
  OpenFrameStack.push_back(1);
  FrameTable[0]->childFrames.push_back(1);
  FrameTable[0]->hidden = true;
  ResetInterface();

  ASSERT_EQ(FrameTable.size(), 1u);
  EXPECT_TRUE(TextureTable.empty());
  EXPECT_TRUE(FontStringTable.empty());
  // One entry of value 0, the root's index, not an empty stack.
  EXPECT_EQ(OpenFrameStack, std::vector<int32_t>{0});
  const FrameType& root = *FrameTable[0];
  EXPECT_EQ(root.name, "Interface");
  EXPECT_EQ(root.width, 1600);
  EXPECT_EQ(root.height, 1200);
  EXPECT_EQ(root.absLeft, 0);
  EXPECT_EQ(root.absTop, 0);
  EXPECT_EQ(root.point, AnchorPoint::TOPLEFT);
  EXPECT_EQ(root.relativePoint, AnchorPoint::TOPLEFT);
  // The root is its own parent and anchor, so a walk up the parents has to stop at index 0 rather
  // than wait for an invalid index.
  EXPECT_EQ(root.relativeTo, 0);
  EXPECT_EQ(root.parent, 0);
  EXPECT_EQ(root.x, 0);
  EXPECT_EQ(root.y, 0);
  EXPECT_FALSE(root.hidden || root.virtual_ || root.EnableMouse || root.EnableKeyboard);
  EXPECT_TRUE(root.childFrames.empty() && root.childTextures.empty() && root.childFontStrings.empty());
  const ScriptsType& s = root.scripts;
  EXPECT_TRUE(s.OnLoad.empty() && s.OnUpdate.empty() && s.OnClick.empty() && s.OnEvent.empty() && s.OnEnter.empty() &&
              s.OnLeave.empty() && s.OnKeyDown.empty());
}

TEST(InterfaceElements, DefaultsAndAnchorValues) {
  const TextureType t;
  // The default edges run from 0 to 1 on both axes.
  EXPECT_EQ(t.top, 0.0f);
  EXPECT_EQ(t.right, 1.0f);
  EXPECT_EQ(t.bottom, 1.0f);
  EXPECT_EQ(t.left, 0.0f);
  EXPECT_TRUE(t.path.empty());
  const FontStringType f;
  EXPECT_EQ(f.size, 0);
  EXPECT_TRUE(f.path.empty() && f.text.empty());
  EXPECT_EQ(f.point, AnchorPoint::TOPLEFT);
  static_assert(sizeof(AnchorPoint) == 1);
  const std::vector<std::pair<AnchorPoint, int>> values = {
      {AnchorPoint::TOP, 0},        {AnchorPoint::BOTTOM, 1},   {AnchorPoint::LEFT, 2},
      {AnchorPoint::RIGHT, 3},      {AnchorPoint::CENTER, 4},   {AnchorPoint::TOPLEFT, 5},
      {AnchorPoint::BOTTOMLEFT, 6}, {AnchorPoint::TOPRIGHT, 7}, {AnchorPoint::BOTTOMRIGHT, 8},
  };
  // The numbers are pinned one by one, so reordering the enumerators fails here.
  for (const auto& [point, value] : values) EXPECT_EQ(static_cast<int>(point), value);
}

// Each look-up scans its own table only, from index 0.
TEST_F(RegistryTest, LookUpsFindTheFirstOfANameInTheirOwnTable) {
  // With the root at 0, the frames are Panel 1, Bag1Icon 2 and Panel 3, so "Panel" must give 1.
  // Textures and font strings start at 0, as they have no root element.
  Add(FrameTable, "Panel");
  Add(FrameTable, "Bag1Icon");
  Add(FrameTable, "Panel");
  Add(TextureTable, "Icon");
  Add(TextureTable, "Panel");
  Add(TextureTable, "Icon");
  Add(FontStringTable, "Label");
  // An empty name is matched like any other: it is found here at index 1, while the same look-up
  // among the frames fails.
  Add(FontStringTable, "");
  Add(FontStringTable, "Label");

  struct TCase {
    std::optional<int32_t> (*Find)(std::string_view);
    const char* Name;
    std::optional<int32_t> Index;
    const char* Error;  // the line logged, or null
  };
  const std::vector<TCase> cases = {
      {FindFrame, "Interface", 0, nullptr},
      {FindFrame, "Panel", 1, nullptr},
      {FindFrame, "Bag1Icon", 2, nullptr},
      {FindFrame, "panel", std::nullopt, "Error: Frame `panel` does not exist"},
      {FindFrame, "Panel ", std::nullopt, "Error: Frame `Panel ` does not exist"},
      {FindFrame, "Icon", std::nullopt, "Error: Frame `Icon` does not exist"},
      {FindFrame, "", std::nullopt, "Error: Frame `` does not exist"},
      {FindTexture, "Icon", 0, nullptr},
      {FindTexture, "Panel", 1, nullptr},
      {FindTexture, "ICON", std::nullopt, "Error: Texture `ICON` does not exist"},
      {FindTexture, "Label", std::nullopt, "Error: Texture `Label` does not exist"},
      {FindFontString, "Label", 0, nullptr},
      {FindFontString, "", 1, nullptr},
      {FindFontString, "Icon", std::nullopt, "Error: FontString `Icon` does not exist"},
      {FindFontString, "Interface", std::nullopt, "Error: FontString `Interface` does not exist"},
  };
  for (const TCase& c : cases) {
    // Counting the messages first lets each case compare just what its own look-up added: one line
    // on failure, none on success.
    const size_t before = LogMessages().size();
    EXPECT_EQ(c.Find(c.Name), c.Index) << c.Name;
    const std::vector<std::string> log = LogMessages();
    const std::vector<std::string> added(log.begin() + static_cast<long>(before), log.end());
    EXPECT_EQ(added, c.Error ? std::vector<std::string>{c.Error} : std::vector<std::string>{}) << c.Name;
  }
}

TEST_F(RegistryTest, BeforeAnyResetNothingIsFound) {
  // Removes even the root, so the look-up runs over an empty table.
  FrameTable.clear();
  EXPECT_EQ(FindFrame("Interface"), std::nullopt);
  EXPECT_EQ(LogMessages().back(), "Error: Frame `Interface` does not exist");
}

// Elements do not move when their table grows: a reference taken during a
// load survives later appends.
TEST_F(RegistryTest, ElementsStayPutWhileTablesGrow) {
  // The table holds unique_ptr, so growth moves the pointers and not the frames; storing frames by
  // value would leave this reference dangling.
  FrameType& root = *FrameTable[0];
  for (int i = 0; i < 1000; ++i) Add(FrameTable, "F" + std::to_string(i));
  EXPECT_EQ(&root, FrameTable[0].get());
  // The root takes 0 and F0 takes 1, so F999 is at 1000.
  EXPECT_EQ(FindFrame("F999"), 1000);
}

}  // namespace
