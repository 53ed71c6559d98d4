// The platform seam without a window: what the game sees before the shell
// installs SDL, and the error path every start-up step and handler takes.
#include "base/FPlatform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/FKeyState.h"

namespace {

std::vector<std::string> Shown;

struct PlatformTest : ::testing::Test {
  void SetUp() override {
    Shown.clear();
    Platform = HeadlessPlatform;
    ResetTermination();
  }
  void TearDown() override {
    Platform = HeadlessPlatform;
    ResetTermination();
  }
};

TEST_F(PlatformTest, HeadlessAnswers) {
  for (int vk : {4, 16, 17, 37, 65, 162}) EXPECT_FALSE(IsKeyDown(vk)) << vk;
  EXPECT_EQ(Platform.ClipboardText(), "");
  Platform.ShowMessage("nobody sees this");  // nothing to show it on: no effect, no error
  EXPECT_FALSE(TerminationRequested());
  RequestTermination();
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(PlatformTest, BindingsAskTheInstalledKeyState) {
  Platform.KeyDown = [](int vk) { return vk == VK::Up; };
  KeyBindings.fill(0);
  FillScrollBindings();
  EXPECT_TRUE(IsBindingDown(BindScrollUp));
  EXPECT_FALSE(IsBindingDown(BindScrollDown));
  EXPECT_FALSE(IsBindingDown(-1));
  EXPECT_FALSE(IsBindingDown(KeyBindingCount));
}

// An escaping error is shown in the box and written to stderr, so it is not
// lost where the box cannot be shown.
TEST_F(PlatformTest, GuardedShowsTheErrorOnStderrAndInTheBox) {
  Platform.ShowMessage = [](const std::string& text) { Shown.push_back(text); };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Guarded([] { throw std::runtime_error("Range check error"); }));
  EXPECT_FALSE(Guarded([] { throw 42; }));
  EXPECT_TRUE(Guarded([] {}));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Shown, (std::vector<std::string>{"Range check error", "Unknown error"}));
  EXPECT_EQ(err, "Zabu: Range check error\nZabu: Unknown error\n");
}

}  // namespace
