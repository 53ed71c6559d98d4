// Layout of interface elements (anchor offsets, anchoring to other frames,
// overflow and self-anchors) and the delivery of key presses and events to
// the frames' handlers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "interface/FInterfaceUtils.h"
#include "interface/FXMLLoader.h"
#include "scripting/ScriptFixture.h"

namespace {

// Appends a frame under the root (or the given parent), anchored to its parent.
int32_t AddFrame(const std::string& name, int32_t parent = 0) {
  auto f = std::make_unique<FrameType>();
  f->name = name;
  f->parent = f->relativeTo = parent;
  FrameTable.push_back(std::move(f));
  const auto index = static_cast<int32_t>(FrameTable.size() - 1);
  FrameTable[static_cast<size_t>(parent)]->childFrames.push_back(index);
  return index;
}

FrameType& Frame(int32_t i) { return *FrameTable[static_cast<size_t>(i)]; }

TEST(AnchorOffset, EveryPointWithHalvesTruncatedTowardZero) {
  struct Case {
    AnchorPoint p;
    int32_t w, h, dx, dy;
  };
  const Case cases[] = {
      {AnchorPoint::TOP, 200, 100, 100, 0},
      {AnchorPoint::BOTTOM, 200, 100, 100, 100},
      {AnchorPoint::LEFT, 200, 100, 0, 50},
      {AnchorPoint::RIGHT, 200, 100, 200, 50},
      {AnchorPoint::CENTER, 200, 100, 100, 50},
      {AnchorPoint::TOPLEFT, 200, 100, 0, 0},
      {AnchorPoint::BOTTOMLEFT, 200, 100, 0, 100},
      {AnchorPoint::TOPRIGHT, 200, 100, 200, 0},
      {AnchorPoint::BOTTOMRIGHT, 200, 100, 200, 100},
      {AnchorPoint::CENTER, 5, 5, 2, 2},
      {AnchorPoint::CENTER, -5, -5, -2, -2},
      {AnchorPoint::CENTER, std::numeric_limits<int32_t>::min(), 1, std::numeric_limits<int32_t>::min() / 2, 0},
  };
  for (const Case& c : cases) {
    Component e;
    e.width = c.w;
    e.height = c.h;
    const TAnchorOffset o = AnchorOffset(e, c.p);
    EXPECT_EQ(o.dx, c.dx) << int(c.p) << " " << c.w;
    EXPECT_EQ(o.dy, c.dy) << int(c.p) << " " << c.h;
  }
}

struct LayoutTest : ::testing::Test {
  void SetUp() override { ResetInterface(); }
  void TearDown() override { ResetInterface(); }
};

TEST_F(LayoutTest, CentredAndCornerAnchorsAgainstTheRoot) {
  const int32_t f = AddFrame("Box");
  Frame(f).width = 200;
  Frame(f).height = 100;
  Frame(f).point = Frame(f).relativePoint = AnchorPoint::CENTER;
  LayoutComponent(Frame(f));
  EXPECT_EQ(Frame(f).absLeft, 700);
  EXPECT_EQ(Frame(f).absTop, 550);

  Frame(f).point = Frame(f).relativePoint = AnchorPoint::BOTTOMRIGHT;
  Frame(f).x = Frame(f).y = -10;
  LayoutComponent(Frame(f));
  EXPECT_EQ(Frame(f).absLeft + Frame(f).width, 1590);
  EXPECT_EQ(Frame(f).absTop + Frame(f).height, 1190);
}

// An element takes the position its anchor frame has at that moment.
TEST_F(LayoutTest, AnchorsToAnotherFramesCurrentPosition) {
  const int32_t a = AddFrame("A");
  const int32_t b = AddFrame("B");
  Frame(a).width = Frame(a).height = 10;
  Frame(a).x = 100;
  Frame(a).y = 40;
  Frame(b).relativeTo = a;
  Frame(b).relativePoint = AnchorPoint::BOTTOMRIGHT;
  Frame(b).x = 1;
  LayoutComponent(Frame(b));  // A never laid out: its position is still 0, 0
  EXPECT_EQ(Frame(b).absLeft, 11);
  EXPECT_EQ(Frame(b).absTop, 10);
  LayoutComponent(Frame(a));
  LayoutComponent(Frame(b));
  EXPECT_EQ(Frame(b).absLeft, 111);
  EXPECT_EQ(Frame(b).absTop, 50);
}

// A frame anchored to itself stays where its parent puts it, pass after pass.
TEST_F(LayoutTest, ASelfAnchorDoesNotDrift) {
  const int32_t p = AddFrame("Parent");
  Frame(p).x = 300;
  LayoutComponent(Frame(p));
  const int32_t f = AddFrame("Self", p);
  Frame(f).relativeTo = f;
  Frame(f).x = 7;
  for (int pass = 0; pass < 5; ++pass) LayoutComponent(Frame(f));
  EXPECT_EQ(Frame(f).absLeft, 307);
  EXPECT_EQ(Frame(f).absTop, 0);
}

// Offsets and sizes at the ends of the 32-bit range hold at its edges; a
// chain of such anchors never wraps around.
TEST_F(LayoutTest, PositionsSaturateInsteadOfOverflowing) {
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  int32_t previous = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t f = AddFrame("Far" + std::to_string(i));
    Frame(f).relativeTo = previous;
    Frame(f).x = Max;
    Frame(f).y = Min;
    Frame(f).width = Min;
    Frame(f).point = AnchorPoint::RIGHT;  // subtracts Min: adds 2^31
    LayoutComponent(Frame(f));
    EXPECT_EQ(Frame(f).absLeft, Max) << i;
    EXPECT_EQ(Frame(f).absTop, Min) << i;
    previous = f;
  }
}

// A texture anchored to a frame index that does not exist falls back to its parent.
TEST_F(LayoutTest, AnAnchorOutsideTheTableFallsBackToTheParent) {
  const int32_t p = AddFrame("P");
  Frame(p).x = 20;
  LayoutComponent(Frame(p));
  TextureType t;
  t.parent = p;
  t.relativeTo = 999;
  t.x = 1;
  LayoutComponent(t);
  EXPECT_EQ(t.absLeft, 21);
}

// ---- Delivery ----------------------------------------------------------------

class DeliveryTest : public ScriptTest {};

TEST_F(DeliveryTest, KeyPressesReachEveryListeningFrameInTableOrder) {
  RunChunk("got = ''");
  const int32_t hidden = AddFrame("Hidden");
  Frame(hidden).hidden = true;
  Frame(hidden).scripts.OnKeyDown = "got = got .. 'H'";
  const int32_t child = AddFrame("ChildOfHidden", hidden);  // its parent's flag does not count
  Frame(child).scripts.OnKeyDown = "got = got .. 'c' .. arg1 .. ';'";
  const int32_t templ = AddFrame("Template");
  Frame(templ).virtual_ = true;
  Frame(templ).scripts.OnKeyDown = "got = got .. 'V'";
  const int32_t templChild = AddFrame("TemplateChild", templ);
  Frame(templChild).scripts.OnKeyDown = "got = got .. 't'";
  const int32_t failing = AddFrame("Failing");
  Frame(failing).scripts.OnKeyDown = "error('boom')";
  const int32_t last = AddFrame("Last");
  Frame(last).scripts.OnKeyDown = "got = got .. 'L' .. arg1";
  Frame(last).scripts.OnEvent = "got = got .. 'E'";

  DeliverKeyPress(13);
  EXPECT_EQ(Global("got"), "string c13;tL13");
  EXPECT_EQ(Global("arg1"), "number 13");
  EXPECT_EQ(Global("event"), "nil");
  const auto logged = NewLogMessages();
  EXPECT_NE(std::find_if(logged.begin(), logged.end(),
                         [](const std::string& m) { return m.find("boom") != std::string::npos; }),
            logged.end());
}

// A handler that hides a later frame stops its delivery at once; one that
// hides an earlier frame changes nothing for this delivery.
TEST_F(DeliveryTest, EventsSeeVisibilityChangesAtOnce) {
  RunChunk("got = ''");
  const int32_t a = AddFrame("A");
  Frame(a).scripts.OnEvent = "got = got .. 'a' .. event SetVisible('B', false)";
  const int32_t b = AddFrame("B");
  Frame(b).scripts.OnEvent = "got = got .. 'b'";
  const int32_t c = AddFrame("C");
  Frame(c).scripts.OnEvent = "got = got .. 'c'";
  DeliverEvent(1);
  EXPECT_EQ(Global("got"), "string a1c");
  EXPECT_EQ(Global("event"), "number 1");
}

TEST_F(DeliveryTest, AHandlerThatReplacesItsOwnTextFinishesTheOldOne) {
  const int32_t a = AddFrame("A");
  Frame(a).scripts.OnKeyDown = "n = (n or 0) + 1";
  // The registry's text changes under the running chunk (as SetText would
  // change a font string's): the chunk run is a copy.
  RunChunk("function AddLine(t) end");
  DeliverKeyPress(65);
  Frame(a).scripts.OnKeyDown = "n = n + 10";
  DeliverKeyPress(65);
  EXPECT_EQ(Global("n"), "number 11");
}

}  // namespace
