// The battlefield additions on the real frame, checked by their pixels: side
// colours on the creatures, a damaged creature's health bar (length and
// colour), the queued marks while Shift is held, the minimap's dots and a
// click on it, and F3's creature of the wild side under a red cursor. The
// frames are also written to $ZABU_SCREENSHOT_DIR (if set).
#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FPlatform.h"
#include "input/FKeys.h"
#include "input/FSelection.h"
#include "map/Fmap.h"
#include "network/FNetwork.h"
#include "network/FTransmit.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FOverlay.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "support/GlContext.h"
#include "tga/TgaWriter.h"
#include "world/FUnitLoad.h"

namespace {

std::set<int> KeysHeld;
bool HeldKeys(int vk) { return KeysHeld.count(vk) != 0; }

struct OverlayGlTest : GlContextTest {
  std::filesystem::path previous = std::filesystem::current_path();
  void SetUp() override {
    std::filesystem::current_path(ZABU_GAME_DIR);
    GlContextTest::SetUp();
    SetUpWorld(1);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    OpenLog();
    std::filesystem::current_path(ZABU_GAME_DIR);
    FrameClock.Now = 5000;
    CreateTextureCache();
    InitCamera();
    GenerateTerrain(1);
    LoadModelSet();
    ResetPointer();
    InstallSelectionHooks();
    OrderMarkers.clear();
    KeysHeld.clear();
    Platform.KeyDown = HeldKeys;
    Mouse.X = 600;
    Mouse.Y = 100;
  }
  void TearDown() override {
    Platform = HeadlessPlatform;
    UnitDied = nullptr;
    ResetWorld();
    GlContextTest::TearDown();
    std::filesystem::current_path(previous);
  }
  tga::Rgba Pixel(const std::vector<uint8_t>& rgb, int x, int y) const {
    const size_t i = 3 * (static_cast<size_t>(height - 1 - y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
  std::vector<uint8_t> Frame(const char* name) {
    DrawFrame(false);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (const char* dir = std::getenv("ZABU_SCREENSHOT_DIR")) {
      tga::Image image(width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.At(x, y) = Pixel(rgb, x, y);
      tga::WriteTga(std::string(dir) + "/" + name + ".tga", image, false);
    }
    return rgb;
  }
  // The scene's matrices (DrawFrame leaves the overlay's in place).
  static std::pair<double, double> SceneScreenOf(double x, double y, double z = 0) {
    SetupView();
    return ScreenOf(x, y, z);
  }
  static bool Near(const tga::Rgba& p, const TSideColour& c, int tolerance = 3) {
    return std::abs(p.r - std::lround(255 * c.R)) <= tolerance && std::abs(p.g - std::lround(255 * c.G)) <= tolerance &&
           std::abs(p.b - std::lround(255 * c.B)) <= tolerance;
  }
  int CountNear(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1, const TSideColour& c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Near(Pixel(rgb, x, y), c);
    return n;
  }
};

// Two creatures side by side, one of each side: the team-colour spines of the
// enemy are blue, the player's red, as the palette says.
TEST_F(OverlayGlTest, EachSideInItsColour) {
  const TUnit& mine = CreateUnit(2520, 2560, UnitTypes[0], 1);
  const TUnit& theirs = CreateUnit(2600, 2560, UnitTypes[0], 2);
  const auto rgb = Frame("sides");
  auto [ox, oy] = SceneScreenOf(mine.Position.x, mine.Position.y);
  auto [ex, ey] = SceneScreenOf(theirs.Position.x, theirs.Position.y);
  const TSideColour red = SidePalette[0], blue = SidePalette[1];
  const int r = 30;
  auto around = [&](double x, double y, const TSideColour& c) {
    return CountNear(rgb, int(x) - r, int(y) - r, int(x) + r, int(y) + r, c);
  };
  EXPECT_GE(around(ox, oy, red), 2);  // the spines: a few pixels at this distance
  EXPECT_EQ(around(ox, oy, blue), 0);
  EXPECT_GE(around(ex, ey, blue), 2);
  EXPECT_EQ(around(ex, ey, red), 0);
}

TEST_F(OverlayGlTest, ADamagedCreatureShowsItsHealthBar) {
  TUnit& hurt = CreateUnit(2560, 2560, UnitTypes[0], 2);
  hurt.HP = hurt.MaxHP / 4;  // a quarter left
  TUnit& whole = CreateUnit(2400, 2560, UnitTypes[0], 2);
  const auto rgb = Frame("healthbar");
  // Where the overlay puts the bar: HealthBarWorldWidth across, at its height.
  const double z = HealthBarWorldHeight(hurt), half = HealthBarWorldWidth(hurt) / 2;
  const double ux = hurt.Position.x, uy = hurt.Position.y;  // the centre of its cell
  auto [cx, cy] = SceneScreenOf(ux, uy, z);
  auto [lx, ly] = SceneScreenOf(ux - half, uy, z);
  auto [rx, ry] = SceneScreenOf(ux + half, uy, z);
  const double w = std::round(rx - lx);
  ASSERT_GE(w, 12);
  const double h = std::max(2.0, std::round(w / 8));
  const int row = static_cast<int>(std::round(cy - h) + h / 2);
  const int left = static_cast<int>(std::round(cx - w / 2));
  // Along its middle row: a quarter in the side's colour, the rest grey, a
  // black outline at both ends.
  int coloured = 0, grey = 0;
  for (int x = left - 3; x < left + w + 3; ++x) {
    const tga::Rgba p = Pixel(rgb, x, row);
    if (Near(p, SidePalette[1])) ++coloured;
    if (Near(p, {0.2f, 0.2f, 0.2f})) ++grey;
  }
  EXPECT_EQ(coloured, std::lround(w / 4));
  EXPECT_EQ(grey, std::lround(w) - std::lround(w / 4));
  EXPECT_TRUE(Near(Pixel(rgb, left - 1, row), {0, 0, 0}));
  EXPECT_TRUE(Near(Pixel(rgb, left + int(w), row), {0, 0, 0}));
  EXPECT_TRUE(Near(Pixel(rgb, left, row), SidePalette[1]));
  // The whole creature has none; with Alt held it has one, all coloured.
  auto [wx, wy] = SceneScreenOf(whole.Position.x, whole.Position.y, z);
  auto greyAbove = [&](const std::vector<uint8_t>& picture) {
    return CountNear(picture, int(wx) - 30, int(wy) - 20, int(wx) + 30, int(wy) + 5, {0.2f, 0.2f, 0.2f});
  };
  auto colourAbove = [&](const std::vector<uint8_t>& picture) {
    return CountNear(picture, int(wx) - 30, int(wy) - 20, int(wx) + 30, int(wy) + 5, SidePalette[1]);
  };
  EXPECT_EQ(colourAbove(rgb), 0);
  KeysHeld = {VK::Menu};
  const auto alt = Frame("healthbar_alt");
  EXPECT_GE(colourAbove(alt), int(w) * int(h) - 2);
  EXPECT_EQ(greyAbove(alt), 0);
}

TEST_F(OverlayGlTest, ShiftShowsTheQueuedMarks) {
  TUnit& u = CreateUnit(2560, 2560, UnitTypes[0], 1);
  u.Selected = true;
  Selection = {&u};
  Order o;
  o.Kind = OrderMove;
  o.Cell = {2700 / 16, 2620 / 16};
  SetOrder(u, o);
  o.Cell = {2460 / 16, 2680 / 16};
  QueueOrder(u, o);
  const TSideColour mark{0.55f, 1, 0.55f};
  auto marksAt = [&](const std::vector<uint8_t>& rgb, double wx, double wy) {
    auto [x, y] = SceneScreenOf(wx, wy);
    return CountNear(rgb, int(x) - 4, int(y) - 4, int(x) + 4, int(y) + 4, mark);
  };
  const double ax = 16 * (2700 / 16) + 8, ay = 16 * (2620 / 16) + 8;
  const double bx = 16 * (2460 / 16) + 8, by = 16 * (2680 / 16) + 8;
  const auto plain = Frame("waypoints_plain");
  EXPECT_EQ(marksAt(plain, ax, ay), 0);
  EXPECT_EQ(marksAt(plain, bx, by), 0);
  KeysHeld = {VK::Shift};
  const auto shift = Frame("waypoints_shift");
  EXPECT_GE(marksAt(shift, ax, ay), 30);  // a 6 x 6 mark
  EXPECT_GE(marksAt(shift, bx, by), 30);
}

TEST_F(OverlayGlTest, MinimapDotsAndAClickThatMovesTheViewOnly) {
  TUnit& own = CreateUnit(1000, 1000, UnitTypes[0], 1);
  CreateUnit(4000, 4200, UnitTypes[0], 2);
  CreateUnit(2560, 4600, UnitTypes[0], WildTeam);
  own.Selected = true;
  Selection = {&own};
  const auto rgb = Frame("minimap");
  const TMinimapRect r = MinimapRect(width, height);
  const double mw = CellSize * Map.Width, mh = CellSize * Map.Height;
  for (const auto& u : Units) {
    const TWorldPoint p = WorldToMinimap(r, u->Position.x, u->Position.y, mw, mh);
    EXPECT_TRUE(Near(Pixel(rgb, int(p.X), int(p.Y)), SideColour(u->Owner, PlayerId)))
        << "owner " << u->Owner << " at " << p.X << "," << p.Y;
  }
  // The view's outline (white) crosses the minimap around the camera's point.
  const TWorldPoint centre = WorldToMinimap(r, double(Camera.CenterX), double(Camera.CenterY), mw, mh);
  int white = 0;
  for (int y = r.Top; y < r.Top + r.Size; ++y) white += Near(Pixel(rgb, int(centre.X), y), {1, 1, 1});
  EXPECT_GE(white, 2);
  // A click a quarter in from its top-left corner: the view moves there, the
  // selection stays, no selection box starts.
  Mouse.X = r.Left + r.Size / 4.0;
  Mouse.Y = r.Top + r.Size / 4.0;
  Mouse.Hovering = true;  // a unit of the battlefield may lie behind the minimap
  Mouse.Hits = {Units[1]->Id};
  LeftButtonDown();
  EXPECT_FALSE(Mouse.Dragging);
  LeftButtonUp();
  EXPECT_NEAR(double(Camera.CenterX), mw / 4, 1e-6);
  EXPECT_NEAR(double(Camera.CenterY), mh * 3 / 4, 1e-6);
  EXPECT_EQ(Selection, std::vector<TUnit*>{&own});
  // A right click on it gives no order either.
  RightButtonDown();
  EXPECT_EQ(own.CurrentOrder.Kind, OrderNone);
}

// F3 under the pointer, alone: the request goes to this copy's own server and
// comes back as the relay; the creature is of the wild side, and the cursor
// over it is red (over the player's own, cyan).
TEST_F(OverlayGlTest, F3MakesACreatureThatTheCursorShowsRed) {
  NetworkPort = static_cast<uint16_t>(20000 + (getpid() + 13) % 20000);
  StartNetwork();
  while (PollNetwork() >= 0) {
  }
  Mouse.X = 640;
  Mouse.Y = 512;
  Frame("f3_before");                                                     // sets the ground point under the pointer
  std::filesystem::current_path(std::filesystem::temp_directory_path());  // where the log is
  KeyCommand(VK::F3);
  for (int i = 0; i < 2 && Units.empty(); ++i)
    for (int tries = 0; tries < 200 && PollNetwork() < 0; ++tries) usleep(1000);
  StopNetwork();
  std::filesystem::current_path(ZABU_GAME_DIR);
  ASSERT_EQ(Units.size(), 1u);
  EXPECT_EQ(Units[0]->Owner, WildTeam);
  EXPECT_LE(std::abs(Units[0]->Position.x - Mouse.GroundX), 8);
  // The pointer on the creature's body (it stands at its cell's centre).
  auto [bx, by] = SceneScreenOf(Units[0]->Position.x, Units[0]->Position.y, 6);
  Mouse.X = std::round(bx);
  Mouse.Y = std::round(by);
  const int px = int(Mouse.X), py = int(Mouse.Y);
  FrameClock.Now = 6000;  // the pulse at its brightest
  const auto rgb = Frame("f3_cursor");
  ASSERT_TRUE(Mouse.Hovering);
  auto count = [&](const std::vector<uint8_t>& picture, bool red) {
    int n = 0;
    for (int y = py; y < py + 32; ++y)
      for (int x = px; x < px + 32; ++x) {
        const tga::Rgba p = Pixel(picture, x, y);
        n += red ? (p.r > 150 && p.g < 40 && p.b < 40) : (p.r < 40 && p.g > 150 && p.b > 150);
      }
    return n;
  };
  EXPECT_GT(count(rgb, true), 20);
  EXPECT_EQ(count(rgb, false), 0);
  Units[0]->Owner = PlayerId;  // the same creature as the player's own
  const auto own = Frame("f3_own");
  EXPECT_EQ(count(own, true), 0);
  EXPECT_GT(count(own, false), 20);
}

}  // namespace
