/*
 * Checks the display decisions as pure functions of a settings value, without opening a window:
 * which window mode the two flags select, and whether the desktop mode has to be restored
 * afterwards.
 */
#include "display/FResolution.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayMode, DecisionsFollowTheSettings) {
  struct Case {
    bool fullScreen, keepDesktop;
    TWindowMode mode;
    bool restores;
  };
  const Case cases[] = {
      {true, true, TWindowMode::BorderlessDesktop, false},  // defaults: never touch the screen mode
      {true, false, TWindowMode::SwitchedMode, true},
      {false, true, TWindowMode::Normal, false},
      {false, false, TWindowMode::Normal, false},  // windowed never switches, whatever Keep says
  };
  for (const Case& c : cases) {
    TDisplaySettings s;
    s.FullScreen = c.fullScreen;
    s.KeepDesktopResolution = c.keepDesktop;
    SCOPED_TRACE(testing::Message() << "FullScreen " << c.fullScreen << " Keep " << c.keepDesktop);
    EXPECT_EQ(WindowModeFor(s), c.mode);
    EXPECT_EQ(RestoresDesktopMode(s), c.restores);
  }
}

TEST(DisplayMode, Defaults) {
  // A fresh object, so these are the type's own initial values and not the state of the global
  // settings.
  const TDisplaySettings s;
  EXPECT_TRUE(s.FullScreen);
  EXPECT_TRUE(s.KeepDesktopResolution);
  EXPECT_EQ(s.ScreenWidth, 1280);
  EXPECT_EQ(s.ScreenHeight, 1024);
}

}  // namespace
