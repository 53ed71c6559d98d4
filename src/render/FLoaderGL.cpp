// Render layer: camera, terrain, models, the scene frame and the pointer.
// The model set, model drawing and unit drawing.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "assets/FModel.h"
#include "assets/FTextures.h"
#include "base/FBuild.h"
#include "base/FFPS.h"
#include "base/FUtils.h"
#include "display/FResolution.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FOverlay.h"
#include "render/FView.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

// Loads the models and draws every unit, with its circle, for both the visible frame and the
// picking pass. DrawUnits walks Units, sets the team colour and the matrix for each, and calls
// DrawModel. That skips hidden and out-of-view geosets, has SetupLayers prepare texture, blending
// and colour, then issues the triangles. SetupLayers reads TeamColourIndex, so it must be set
// before a model is drawn. Until LoadModelSet has filled ModelSet, DrawUnits draws nothing.
std::vector<MdxModel> ModelSet;
int TeamColourIndex = 0;

namespace {

// The order must match the Model constants, which index ModelSet. The flag stands last so that the
// lite build can simply stop after five.
constexpr const char* ModelFiles[] = {
    "Models/AltarOfKings.mdx",         "Models/caisse.mdx", "Models/zergling.mdx", "Models/SelectionCircle.mdx",
    "Models/SelectionCircleLight.mdx", "Models/Flag.mdx",
};
constexpr double RadToDeg = 57.29577951308232;
constexpr int MaxDrawnGeosets = 6;

}  // namespace

void CheckDrawable(const MdxModel& model) {
  for (const GeosetChunk& g : model.Geosets) {
    const size_t vertices = g.Vertices.size();
    // Indices run from 0 to vertices - 1: with 4 vertices, index 4 is refused. glDrawElements does
    // no such check on client arrays.
    for (const TTriangle& t : g.Triangles)
      if (t.a >= vertices || t.b >= vertices || t.c >= vertices) RaiseRangeError();
    // Surplus coordinates do no harm, and a geoset without triangles reads none, so only a
    // shortage in a drawn geoset is an error.
    if (!g.Triangles.empty() && g.TextureCoordinates.size() < vertices) RaiseRangeError();
  }
}

void LoadModelSet() {
  const size_t count = LiteBuild ? 5 : 6;
  ModelSet.clear();
  ModelSet.resize(count);
  for (size_t i = 0; i < count; ++i) {
    LoadMdx(ModelFiles[i], ModelSet[i]);
    CheckDrawable(ModelSet[i]);
  }
}

// Only sets state; DrawModel makes a single draw call after the loop. As each layer overwrites the
// binding and colour of the one before, those of the last layer are in force when the triangles
// are drawn.
void SetupLayers(const MdxModel& model, int32_t sequence, int64_t modelTime, int geoset) {
  const GeosetChunk& g = model.Geosets[static_cast<size_t>(geoset)];
  if (g.MaterialId < 0 || static_cast<size_t>(g.MaterialId) >= model.Materials.size()) RaiseRangeError();
  const MaterialChunk& m = model.Materials[static_cast<size_t>(g.MaterialId)];
  for (size_t i = 0; i < m.Layers.size(); ++i) {
    const LayerChunk& layer = m.Layers[i];
    if (layer.TextureId < 0 || static_cast<size_t>(layer.TextureId) >= model.Textures.size()) RaiseRangeError();
    const TextureChunk& t = model.Textures[static_cast<size_t>(layer.TextureId)];
    glEnable(GL_TEXTURE_2D);
    // Every layer binds on the first texture unit; only the coordinate array
    // goes to the layer's client unit.
    ClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(i));
    // Another side's team colour: white under the side's colour, since the
    // team-colour texture is red and would keep only red under any colour.
    const bool team = t.ReplaceableId == 1 || t.ReplaceableId == 2;
    // Entry 0 and an index outside the palette both fall back to the red team-colour texture, so
    // SidePalette is never read out of range below.
    const bool otherSide = team && TeamColourIndex > 0 && TeamColourIndex < SideColourCount;
    if (t.ReplaceableId == 0)
      UseTexture(t.Path);
    else
      UseTexture(otherSide ? "Textures/Blank.tga" : "Textures/TeamColor/TeamColor00.blp");
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, g.TextureCoordinates.data());
    // The test is on the path, not on ReplaceableId: a team layer with an empty path also loses
    // its texture and shows the plain colour set below.
    if (t.Path.empty()) glDisable(GL_TEXTURE_2D);
    // Only the last layer chooses blending and the alpha test; the earlier ones just turn lighting
    // off.
    if (i + 1 < m.Layers.size()) {
      glDisable(GL_LIGHTING);
    } else {
      switch (layer.FilterMode) {
        case 1:
          glEnable(GL_ALPHA_TEST);
          // Fragments with alpha of 0.8 or less are dropped entirely, so they write no depth
          // either.
          glAlphaFunc(GL_GREATER, 0.8f);
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          break;
        case 2:
          glDisable(GL_ALPHA_TEST);
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDepthMask(GL_TRUE);
          break;
        case 3:
          glEnable(GL_DEPTH_TEST);
          glDepthMask(GL_TRUE);
          glEnable(GL_BLEND);
          // Additive: the layer's colour is added to what is already on the screen, so black parts
          // leave it unchanged.
          glBlendFunc(GL_ONE, GL_ONE);
          glDisable(GL_ALPHA_TEST);
          break;
        default: glDisable(GL_BLEND); break;
      }
    }
    if (otherSide) {
      const TSideColour& c = SidePalette[TeamColourIndex];
      glColor4f(c.R, c.G, c.B, 0);
    } else if (team) {
      glColor4f(1, 0, 0, 0);
    } else {
      glColor4f(1, 1, 1, 1);
    }
  }
}

void DrawModel(const MdxModel& model, bool picking, int32_t sequence, int64_t now, float x, float y, float z) {
  const int64_t modelTime = SequenceTime(model, sequence, now);
  const int geosets = std::min<int>(static_cast<int>(model.Geosets.size()), MaxDrawnGeosets);
  for (int gi = 0; gi < geosets; ++gi) {
    const GeosetChunk& g = model.Geosets[static_cast<size_t>(gi)];
    // Written as a negated comparison so that a NaN alpha also hides the geoset.
    if (!(GeosetAlpha(model, gi, modelTime) > 0)) continue;
    const float lo[3] = {g.MinimumExtent.x, g.MinimumExtent.y, g.MinimumExtent.z};
    const float hi[3] = {g.MaximumExtent.x, g.MaximumExtent.y, g.MaximumExtent.z};
    if (!BoxInFrustum(lo, hi, g.BoundsRadius, x, y, z)) continue;
    glEnableClientState(GL_VERTEX_ARRAY);
    SetupLayers(model, sequence, modelTime, gi);
    // GL keeps only the address and reads the vertices during glDrawElements, so the model's
    // vectors must not be resized in between.
    glVertexPointer(3, GL_FLOAT, 0, g.Vertices.data());
    // Three indices per triangle, two triangles giving 6. The triangle array is passed as it lies
    // in memory, so TTriangle must stay three packed 16-bit indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * g.Triangles.size()), GL_UNSIGNED_SHORT, g.Triangles.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // SetupLayers leaves the last layer's client unit active; the next draw expects unit 0.
    ClientActiveTextureARB(GL_TEXTURE0_ARB);
    ActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

namespace {

// The building ghost that follows the pointer in placement mode.
void DrawPlacementGhost() {
  glEnable(GL_TEXTURE_2D);
  UseTexture("Textures/Blank.tga");
  glDisable(GL_TEXTURE_2D);
  glPushMatrix();
  // The footprint is n by n blocks, each 4 cells or 64 world units wide: a size of 16 gives n = 4.
  // Without the building's type entry n is 0 and only the model is drawn.
  const int32_t n = UnitTypes.size() > BuildingTypeEntry ? UnitTypes[BuildingTypeEntry].size / 4 : 0;
  const int32_t h = n / 2;
  const int32_t gx = Mouse.GroundX / 64, gy = Mouse.GroundY / 64;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      // The blocks are laid out around the pointer's block corner. With gx = 10, n = 4 and h = 2,
      // bx0 takes 11, 10, 9 and 8, so the footprint covers 8 to 12 in block edges.
      const int32_t bx0 = gx - (i - h) - 1, by0 = gy - (j - h) - 1;
      const int32_t bx1 = bx0 + 1, by1 = by0 + 1;
      // 5 x 5 cells: one cell into the next block on each axis. Cells off the
      // map count as blocked, as nothing can be built there.
      bool blocked = false;
      for (int a = 0; a < 5 && !blocked; ++a)
        for (int b = 0; b < 5 && !blocked; ++b) {
          const int32_t cx = 4 * bx0 + a, cy = 4 * by0 + b;
          // Inside comes first, so that Tile is never asked for a cell off the map.
          blocked = !Map.Inside(cx, cy) || Map.Tile(cx, cy).Occupied();
        }
      // The quads are the same grey either way; the colour mask lets only red through for a
      // blocked block and only green for a free one.
      if (blocked)
        glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
      else
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
      // clang-format off
      glBegin(GL_QUADS);
        glColor4f(0.5f, 0.5f, 0.5f, 0.7f); glVertex3f(64.0f * bx1, 64.0f * by1, 1);
        glColor4f(0.5f, 0.5f, 0.5f, 0.7f); glVertex3f(64.0f * bx1, 64.0f * by0, 1);
        glColor4f(0.5f, 0.5f, 0.5f, 0.7f); glVertex3f(64.0f * bx0, 64.0f * by0, 1);
        glColor4f(0.5f, 0.5f, 0.5f, 0.7f); glVertex3f(64.0f * bx0, 64.0f * by1, 1);
      glEnd();
      // clang-format on
    }
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const float px = 64.0f * gx + 8, py = 64.0f * gy + 8;
  // Moved only now, since the squares above were given in world coordinates. The colour mask is
  // already full again, or the model would come out tinted.
  glTranslatef(px, py, 0);
  glRotatef(0, 0, 0, 1);
  DrawModel(ModelSet[ModelAltar], false, 1, FrameClock.Now, px, py, 0);
  glPopMatrix();
}

}  // namespace

void DrawUnits(bool picking) {
  if (ModelSet.empty()) return;
  // Taken once for the whole pass; it decides below whether hovering may mark other sides' units.
  const bool own = AnyHitOwn();
  glEnable(GL_DEPTH_TEST);
  for (size_t i = 0; i < Units.size(); ++i) {
    const TUnit& u = *Units[i];
    // Names matter only in the picking pass; outside it the name stack is
    // empty and loading a name is an error.
    if (picking) glLoadName(static_cast<GLuint>(NameCounter));
    // Advances for each unit, even one whose geosets are all culled, because PickUnits uses the
    // name as an index into Units.
    ++NameCounter;
    TeamColourIndex = SideColourIndex(u.Owner, PlayerId);
    // clang-format off
    glPushMatrix();
      const float x = static_cast<float>(u.Position.x), y = static_cast<float>(u.Position.y);
      glTranslated(u.Position.x, u.Position.y, 0);
      // Heading is in radians and GL wants degrees: 1.5708 becomes about 90. Rotating after the
      // translation turns the unit about its own position.
      glRotated(u.Heading * RadToDeg, 0, 0, 1);
      // Only this exact name gets the zergling model; every other unit is drawn as the altar.
      if (u.Model == "zergling.mdx") {
        // The inner push keeps the 0.6 scale away from the circle drawn afterwards.
        glPushMatrix();
          glScalef(0.6f, 0.6f, 0.6f);
          DrawModel(ModelSet[ModelZergling], picking, 1, FrameClock.Now, x, y, 0);
        glPopMatrix();
      } else {
        DrawModel(ModelSet[ModelAltar], picking, 1, FrameClock.Now, x, y, 0);
      }
      bool hovered = false;
      if (Mouse.Hovering)
        for (int32_t h : Mouse.Hits)
          if (h == u.Id) hovered = true;
      // A selected unit always has a circle. A hovered one has it unless own units are under the
      // pointer too: a box over two own and three other units marks just the two.
      if (u.Selected || (hovered && (!own || u.Owner == PlayerId))) {
        if (u.Owner == PlayerId) glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        else glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
        // The circle grows in the plane only: a modelscale of 15 gives a factor of 1.5. In the
        // picking pass it is drawn under the unit's name, so touching the circle counts as
        // touching the unit.
        const float s = static_cast<float>(u.Attributes.modelscale) / 10;
        glScalef(s, s, 1);
        DrawModel(ModelSet[u.Selected ? ModelSelectionCircle : ModelSelectionCircleLight], picking, 0,
                  FrameClock.Now, x, y, 0);
        // The mask is global GL state; left as it is, it would tint the next unit.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      }
    glPopMatrix();
    // clang-format on
  }
  // Back to the local side's entry, which the placement ghost is then drawn with.
  TeamColourIndex = 0;
  if (Mouse.Placing) DrawPlacementGhost();
}
