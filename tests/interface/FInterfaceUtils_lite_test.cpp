// zabu-lite delivers typed characters to the interface but no events at all.
#include <gtest/gtest.h>

#include <memory>

#include "interface/FInterfaceUtils.h"
#include "scripting/ScriptFixture.h"

namespace {

class LiteDeliveryTest : public ScriptTest {};

TEST_F(LiteDeliveryTest, KeyPressesButNoEvents) {
  auto f = std::make_unique<FrameType>();
  f->name = "Listener";
  f->scripts.OnEvent = "events = (events or 0) + 1";
  f->scripts.OnKeyDown = "keys = arg1";
  FrameTable.push_back(std::move(f));
  DeliverEvent(1);
  DeliverKeyPress(8);
  EXPECT_EQ(Global("events"), "nil");
  EXPECT_EQ(Global("event"), "nil");
  EXPECT_EQ(Global("keys"), "number 8");
}

}  // namespace
