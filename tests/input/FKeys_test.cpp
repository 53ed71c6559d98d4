#include "input/FKeys.h"

#include <SDL2/SDL_keycode.h>

#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, SdlKeysTranslateToVirtualKeys) {
  struct Case {
    SDL_Keycode sdl;
    int vk;
  };
  const Case cases[] = {
      {SDLK_a, 65},        {SDLK_s, 83},         {SDLK_z, 90},          {SDLK_0, 48},
      {SDLK_5, 53},        {SDLK_9, 57},         {SDLK_F1, 112},        {SDLK_F2, 113},
      {SDLK_F6, 117},      {SDLK_F12, 123},      {SDLK_ESCAPE, 27},     {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8},  {SDLK_TAB, 9},         {SDLK_DELETE, 46},
      {SDLK_LEFT, 37},     {SDLK_UP, 38},        {SDLK_RIGHT, 39},      {SDLK_DOWN, 40},
      {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16},    {SDLK_LCTRL, 17},      {SDLK_RCTRL, 17},
      {SDLK_SPACE, 32},    {SDLK_F13, 0},        {SDLK_CAPSLOCK, 0},    {SDLK_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;
}

TEST(KeyCodes, VirtualKeysTranslateBackForKeyStateQueries) {
  // Every ordinary key round-trips; modifiers and the mouse button are answered
  // by IsKeyDown itself and have no single SDL key.
  for (int vk : {8, 9, 13, 27, 32, 37, 38, 39, 40, 46}) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = 'A'; vk <= 'Z'; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = '0'; vk <= '9'; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk = 112; vk <= 123; ++vk) EXPECT_EQ(VirtualKeyFromSdl(SdlKeyFromVirtualKey(vk)), vk);
  for (int vk : {0, 4, 16, 17, 162, 163, 200, 400, -1}) EXPECT_EQ(SdlKeyFromVirtualKey(vk), SDLK_UNKNOWN) << vk;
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
