// Model drawing, unit picking and the pointer's ground point in a real context.
#include <GL/gl.h>
#include <GL/glu.h>

#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "input/FSelection.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "world/FUnitLoad.h"

namespace {

// A cube of edge 2h around the origin as one geoset (12 triangles).
GeosetChunk Cube(float h, int material = 0) {
  GeosetChunk g;
  // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. For i = 5 that is (h, -h,
  // 2h). The base lies on z = 0, so the cube stands on the ground.
  for (int i = 0; i < 8; ++i) g.Vertices.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? 2 * h : 0});
  g.TextureCoordinates.assign(8, TVector2{});
  const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  // Each quad is split along the diagonal from its first to its third corner, giving 6 * 2 = 12
  // triangles, the unit in which the drawing tests count.
  for (const auto& f : faces) {
    g.Triangles.push_back({f[0], f[1], f[2]});
    g.Triangles.push_back({f[0], f[2], f[3]});
  }
  g.MaterialId = material;
  g.MinimumExtent = {-h, -h, 0};
  g.MaximumExtent = {h, h, 2 * h};
  g.BoundsRadius = 2 * h;
  return g;
}

// Builds the smallest drawable model: one untextured material and the wanted number of identical
// cubes in the same place. The sequence is stored twice so that index 1, which the tests draw
// with, is valid and index 2 is the first one out of range.
MdxModel CubeModel(int geosets, float h = 8) {
  MdxModel m;
  SequenceChunk s;
  s.IntervalStart = 0;
  s.IntervalEnd = 1000;
  m.Sequences = {s, s};
  m.Textures.push_back(TextureChunk{});  // no path: untextured
  MaterialChunk mat;
  mat.Layers.push_back(LayerChunk{});
  m.Materials.push_back(mat);
  for (int i = 0; i < geosets; ++i) m.Geosets.push_back(Cube(h));
  return m;
}

// Gives each test a GL context, an empty world, seven equal unit types and a camera over generated
// terrain. The context comes first because the later steps may need GL, and TearDown resets the
// world while the context still exists. The clock is fixed at 1000 so that animation results do
// not depend on real time.
struct RenderTest : GlContextTest {
  TempWorkDir dir;
  void SetUp() override {
    GlContextTest::SetUp();
    OpenLog();
    CreateTextureCache();
    ResetWorld();
    UnitTypes.assign(7, TUnitAttributes{});
    for (auto& t : UnitTypes) {
      t.name = "Cube";
      t.model = "zergling.mdx";
      t.size = 1;
      t.hp = 10;
      t.modelscale = 10;
    }
    InitMap(MapCells, MapCells);
    PlayerId = 1;
    ResetPointer();
    FrameClock.Now = 1000;
    ModelSet.clear();
    // The models are filled in directly, so a unit's "zergling.mdx" is drawn as a cube of known
    // size and no model file is read.
    for (int i = 0; i < 6; ++i) ModelSet.push_back(CubeModel(1));
    InitCamera();
    GenerateTerrain(1);
  }
  void TearDown() override {
    ResetWorld();
    GlContextTest::TearDown();
  }
  // Triangles that reach the pipeline while drawing the model (feedback mode).
  int TrianglesDrawn(const MdxModel& m, float x = 2560, float y = 2560) {
    static GLfloat buffer[1 << 16];
    // The feedback buffer has to be set before GL_FEEDBACK is entered; GL rejects the call while
    // that mode is active.
    glFeedbackBuffer(1 << 16, GL_2D, buffer);
    glRenderMode(GL_FEEDBACK);
    glPushMatrix();
    glTranslatef(x, y, 0);
    DrawModel(m, false, 1, FrameClock.Now, x, y, 0);
    glPopMatrix();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer overflowed. In that case the loop does not run and the result is 0.
    const GLint n = glRenderMode(GL_RENDER);
    int polygons = 0;
    for (GLint i = 0; i < n;) {
      const GLint token = static_cast<GLint>(buffer[i]);
      if (token == GL_POLYGON_TOKEN) {
        const GLint count = static_cast<GLint>(buffer[i + 1]);
        ++polygons;
        // A polygon record is the token, a vertex count and, for GL_2D, two floats per vertex, so
        // a whole triangle takes 2 + 2 * 3 = 8 floats. A triangle cut by the view's edge may have
        // more vertices but still counts once.
        i += 2 + 2 * count;
      } else {
        i += 1;  // points and others: not expected here
      }
    }
    return polygons;
  }
};

TEST_F(RenderTest, OnlyTheFirstSixVisibleGeosetsInViewAreDrawn) {
  const MdxModel eight = CubeModel(8);
  // Back faces are culled before feedback records them, so with culling on a cube would give fewer
  // than 12 triangles.
  glDisable(GL_CULL_FACE);
  EXPECT_EQ(TrianglesDrawn(eight), 6 * 12);
  MdxModel hidden = CubeModel(2);
  GeosetAnimationChunk anim;
  anim.GeosetId = 1;
  anim.Alpha = 1;
  // The keyed track must win over the constant Alpha of 1. It hides geoset 1, which leaves the 12
  // triangles of geoset 0.
  anim.AlphaTrack.Keys = {{0, 0.0f, 0, 0}, {1000, 0.0f, 0, 0}};  // invisible at every time
  hidden.GeosetAnimations.push_back(anim);
  EXPECT_EQ(TrianglesDrawn(hidden), 12);
  EXPECT_EQ(TrianglesDrawn(eight, 100, 100), 0);  // far outside the view
}

TEST_F(RenderTest, IdsOutsideTheirListsAreRangeErrors) {
  MdxModel m = CubeModel(1);
  m.Geosets[0].MaterialId = 1;
  EXPECT_THROW(TrianglesDrawn(m), std::out_of_range);
  // The exception leaves TrianglesDrawn before it switches back, so the test returns to GL_RENDER
  // itself; otherwise the next feedback run could not set its buffer.
  glRenderMode(GL_RENDER);
  m = CubeModel(1);
  m.Materials[0].Layers[0].TextureId = -1;
  EXPECT_THROW(TrianglesDrawn(m), std::out_of_range);
  glRenderMode(GL_RENDER);
  m = CubeModel(1);
  EXPECT_THROW(DrawModel(m, false, 2, 0, 2560, 2560, 0), std::out_of_range);  // sequence 2
  m.Geosets[0].Triangles.push_back({0, 1, 8});                                // a vertex that does not exist
  EXPECT_THROW(CheckDrawable(m), std::out_of_range);
  m = CubeModel(1);
  // Eight vertices need eight texture coordinates; with seven, vertex 7 would read past the end of
  // the array.
  m.Geosets[0].TextureCoordinates.resize(7);
  EXPECT_THROW(CheckDrawable(m), std::out_of_range);
}

TEST_F(RenderTest, LayerStateByFilterModeAndTheResetAfterwards) {
  struct Case {
    int32_t filter;
    bool blend, alphaTest;
    GLint src, dst;
  };
  const Case cases[] = {
      {0, false, false, 0, 0},
      {1, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {2, true, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {3, true, false, GL_ONE, GL_ONE},
      {5, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    MdxModel m = CubeModel(1);
    m.Materials[0].Layers[0].FilterMode = c.filter;
    // GL state outlives a loop pass, so both switches are turned off first. Otherwise filter 5
    // could inherit blending from filter 3.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    SetupLayers(m, 1, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), c.alphaTest);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // no path: untextured
    // The zeros in src and dst of the unblended rows are filler; the blend factors are compared
    // just where blending is on.
    if (c.blend) {
      GLint src = 0, dst = 0;
      glGetIntegerv(GL_BLEND_SRC, &src);
      glGetIntegerv(GL_BLEND_DST, &dst);
      EXPECT_EQ(src, c.src);
      EXPECT_EQ(dst, c.dst);
    }
    if (c.alphaTest) {
      GLfloat ref = 0;
      glGetFloatv(GL_ALPHA_TEST_REF, &ref);
      EXPECT_FLOAT_EQ(ref, 0.8f);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // A team-colour layer: the team colour texture, red with alpha 0.
  MdxModel team = CubeModel(1);
  team.Textures[0].ReplaceableId = 1;
  SetupLayers(team, 1, 0, 0);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[1], 0);
  EXPECT_EQ(colour[3], 0);
  EXPECT_EQ(FindTextureName("Textures/TeamColor/TeamColor00.blp"), 0);
  // DrawModel leaves the state as it found it, whatever the layers set.
  team.Materials[0].Layers[0].FilterMode = 1;
  // Filter mode 1 turns on both blending and the alpha test, and the team layer changes the
  // current colour, so the reset has something to undo in each of them.
  DrawModel(team, false, 1, 0, 2560, 2560, 0);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[1], 1);
  EXPECT_EQ(colour[3], 1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(RenderTest, PickingFindsTheUnitsUnderThePointerInListOrder) {
  TUnit& a = CreateUnit(2568, 2568, UnitTypes[0], 1);
  TUnit& b = CreateUnit(2600, 2568, UnitTypes[0], 2);
  CreateUnit(2800, 2568, UnitTypes[0], 1);
  // The view must be set up before ScreenOf is asked where a unit appears. The height of 2 aims at
  // the cube's body instead of the ground under it.
  SetupView();
  const auto [ax, ay] = ScreenOf(a.Position.x, a.Position.y, 2);
  Mouse.X = ax;
  Mouse.Y = ay;
  PickUnits();
  EXPECT_TRUE(Mouse.Hovering);
  // Hits holds positions in the unit list, so the first unit created is 0.
  EXPECT_EQ(Mouse.Hits, std::vector<int32_t>{0});

  // A box from a to b holds both, in list order; the third stays out.
  const auto [bx, by] = ScreenOf(b.Position.x, b.Position.y, 2);
  Mouse.Dragging = true;
  // The box reaches 3 pixels beyond both aimed points, so it has an area even if they fall on the
  // same screen row.
  Mouse.DragStartX = ax - 3;
  Mouse.DragStartY = ay - 3;
  Mouse.X = bx + 3;
  Mouse.Y = by + 3;
  PickUnits();
  EXPECT_EQ(Mouse.Hits, (std::vector<int32_t>{0, 1}));

  // Bare ground: nothing, and the projection is left as it was.
  GLdouble before[16], after[16];
  // Picking needs a projection narrowed to the pointer, so the matrix is saved here and must come
  // back equal to the last bit.
  glGetDoublev(GL_PROJECTION_MATRIX, before);
  Mouse.Dragging = false;
  const auto [gx, gy] = ScreenOf(2400, 2700);
  Mouse.X = gx;
  Mouse.Y = gy;
  PickUnits();
  EXPECT_FALSE(Mouse.Hovering);
  glGetDoublev(GL_PROJECTION_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
}

TEST_F(RenderTest, OverlappingUnitsGiveTwoHitsTheEarlierFirst) {
  // The later unit stands in front of (nearer the eye than) the earlier one.
  CreateUnit(2568, 2600, UnitTypes[0], 1);
  // The eye looks from lower y, so this unit hides part of the first. The expected order {0, 1}
  // shows that hits follow the list and not the depth.
  CreateUnit(2568, 2584, UnitTypes[0], 1);
  for (auto& u : Units) u->Attributes.modelscale = 30;  // wide circles are drawn when hovered
  ModelSet[ModelZergling] = CubeModel(1, 20);           // tall enough to overlap on screen
  SetupView();
  const auto [x, y] = ScreenOf(2568, 2592, 10);
  Mouse.X = x;
  Mouse.Y = y;
  PickUnits();
  EXPECT_EQ(Mouse.Hits, (std::vector<int32_t>{0, 1}));
}

TEST_F(RenderTest, MoreUnitsInABoxThanTheBufferHoldsCountAsNothing) {
  // The 300 units stand 16 apart in 15 rows of 20, close around the look-at point, and the box
  // below spans the whole 1280 by 1024 viewport.
  for (int i = 0; i < 300; ++i) CreateUnit(2400 + 16 * (i % 20), 2400 + 16 * (i / 20), UnitTypes[0], 1);
  SetupView();
  // A leftover hit is planted so that an overflowing pick starts from a non-empty list; Hovering
  // must still end up false.
  Mouse.Hits = {5};
  Mouse.Dragging = true;
  Mouse.DragStartX = 0;
  Mouse.DragStartY = 0;
  Mouse.X = 1279;
  Mouse.Y = 1023;
  PickUnits();
  EXPECT_FALSE(Mouse.Hovering);
}

TEST_F(RenderTest, PlacementModeSkipsPicking) {
  CreateUnit(2568, 2568, UnitTypes[0], 1);
  SetupView();
  const auto [x, y] = ScreenOf(2568, 2568, 2);
  Mouse.X = x;
  Mouse.Y = y;
  // The pointer is right on the unit, so without this flag the pick would find it.
  Mouse.Placing = true;
  PickUnits();
  EXPECT_FALSE(Mouse.Hovering);
}

TEST_F(RenderTest, TheGroundPointUnderThePointer) {
  SetupView();
  // Each ground point is projected to the screen and back, and the round trip may lose at most one
  // world unit per axis.
  for (auto [wx, wy] : {std::pair{2560, 2560}, {2000, 3000}, {3100, 2200}}) {
    const auto [x, y] = ScreenOf(wx, wy);
    Mouse.X = x;
    Mouse.Y = y;
    UnprojectPointer();
    EXPECT_NEAR(Mouse.GroundX, wx, 1);
    EXPECT_NEAR(Mouse.GroundY, wy, 1);
  }
}

}  // namespace

namespace {

TEST_F(RenderTest, ADrawnFrameLeavesNoGlError) {
  CreateUnit(2568, 2568, UnitTypes[0], 1);
  Units[0]->Selected = true;
  SetupView();
  // glGetError hands out one recorded error per call, so errors from the setup are drained first
  // and the final check covers just the drawing and picking.
  while (glGetError() != GL_NO_ERROR) {
  }
  DrawScene(false);
  PickUnits();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
