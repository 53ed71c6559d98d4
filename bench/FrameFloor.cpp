/*
 * Draws a benchmark scene with few GL calls and compares it with the game's own picture.
 * BuildFloor merges the visible geosets of each unit model into one vertex array and one atlas
 * texture: MakeSection prepares the texels, UploadAtlas stacks them and MergeModel moves the
 * coordinates to match. DrawFloorScene draws from that stored state, so BuildFloor has to run
 * first, with a GL context current, and again when the models change. FloorPictureDifference reads
 * back both scenes and counts the pixels that differ, while Inexact collects what the atlas cannot
 * reproduce.
 */
#include "FrameFloor.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "assets/FModel.h"
#include "assets/FTextures.h"
#include "base/FFPS.h"
#include "display/FResolution.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

// A texture of the atlas: RGBA texels premultiplied for the geoset's filter
// mode and colour.
struct TSection {
  int Width = 0, Height = 0;
  bool Textured = false;        // false: the colour alone (no path, or the file did not load)
  std::vector<uint8_t> Texels;  // Width * Height * 4
  int Top = 0;                  // first row in the atlas
};

// Vertices and TexCoords run in parallel, and Indices holds three entries per triangle into both.
// The GL names are plain numbers that no destructor frees; BuildFloor deletes them before it
// assigns a new model.
struct TFloorModel {
  std::vector<TVector3> Vertices;
  std::vector<TVector2> TexCoords;
  std::vector<uint32_t> Indices;
  GLuint Texture = 0;
  GLuint Buffers[3] = {0, 0, 0};  // vertices, coordinates, indices in the driver's memory
  // The merged geosets' bounds: one view test per unit where the game makes
  // one per geoset (so the floor never draws less than the game).
  float Lo[3] = {1e30f, 1e30f, 1e30f}, Hi[3] = {-1e30f, -1e30f, -1e30f};
  float Radius = 0;
};

// The circles keep their own texture (their coordinates repeat around the
// ring) and the game's blending.
struct TFloorCircle {
  // Points into ModelSet without owning anything, so it holds only until that model's geosets are
  // replaced or moved; null means there is no circle to draw.
  const GeosetChunk* Geoset = nullptr;
  std::string Texture;
};

TFloorModel Zergling, Altar;
TFloorCircle FullCircle, LightCircle;
// Added to by MakeSection (texels) and MergeModel (coordinates), and set back to 0 by BuildFloor,
// so it covers both models of the latest build.
int Inexact = 0;

constexpr int Pad = 2;  // rows of wrap-around above and below each section

TSection MakeSection(const std::string& path, int filter, const float colour[4]) {
  TSection s;
  TTgaImage image;
  if (!path.empty() && ReadTGA(TgaFileName(path), image) && image.Width > 0 && image.Height > 0) {
    s.Width = image.Width;
    s.Height = image.Height;
    s.Textured = true;
  } else {
    s.Width = s.Height = 2;  // untextured: the colour alone
  }
  s.Texels.resize(static_cast<size_t>(s.Width * s.Height * 4));
  for (int i = 0; i < s.Width * s.Height; ++i) {
    // Channels the image lacks stay at 1, so a texture with three bytes per pixel counts as fully
    // opaque.
    float t[4] = {1, 1, 1, 1};
    if (!image.Pixels.empty()) {
      const uint8_t* p = &image.Pixels[static_cast<size_t>(i * image.BytesPerPixel)];
      for (int k = 0; k < image.BytesPerPixel; ++k) t[k] = p[k] / 255.0f;
    }
    for (int k = 0; k < 4; ++k) t[k] *= colour[k];
    float out[4];
    switch (filter) {
      case 1:  // alpha test above 0.8, then blended
        // No cut is made at 0.8 here: a texel with alpha 0.5 is counted as inexact and then
        // blended like any other.
        if (t[3] <= 0.8f && t[3] > 0) ++Inexact;
        [[fallthrough]];
      case 2:  // blended
        // Colour is multiplied by alpha beforehand because the blend function takes the source as
        // it is. Red 1 at alpha 0.5 is stored as 0.5 and gives 0.5 + 0.5 * background, the usual
        // alpha blend. The team colour, with alpha 0, therefore leaves no trace in this mode.
        out[0] = t[0] * t[3], out[1] = t[1] * t[3], out[2] = t[2] * t[3], out[3] = t[3];
        break;
      case 3:  // additive
        // Alpha 0 keeps the whole background under (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), so the colour
        // is simply added to it.
        out[0] = t[0], out[1] = t[1], out[2] = t[2], out[3] = 0;
        break;
      default:  // opaque
        // Alpha 1 removes the background entirely, whatever alpha the texel had; a team colour
        // comes out solid red.
        out[0] = t[0], out[1] = t[1], out[2] = t[2], out[3] = 1;
        break;
    }
    for (int k = 0; k < 4; ++k)
      s.Texels[static_cast<size_t>(i * 4 + k)] =
          static_cast<uint8_t>(std::lround(std::clamp(out[k], 0.0f, 1.0f) * 255));
  }
  return s;
}

// Stacks the sections into one texture. Narrower sections repeat their last
// column to the atlas width and each has Pad rows of its own wrap-around
// above and below, so linear filtering reads what the texture's repeat read.
GLuint UploadAtlas(std::vector<TSection>& sections, int& width, int& height) {
  // The first pass fixes the layout before any texel is copied. Sections 64 and 32 rows high get
  // Top 2 and 70 in an atlas of 104 rows.
  width = 0;
  height = 0;
  for (TSection& s : sections) {
    width = std::max(width, s.Width);
    s.Top = height + Pad;
    height += s.Height + 2 * Pad;
  }
  std::vector<uint8_t> atlas(static_cast<size_t>(width * height * 4));
  for (const TSection& s : sections)
    for (int row = -Pad; row < s.Height + Pad; ++row) {
      // Adding the height first keeps the remainder from going negative: in a section of 64 rows,
      // row -1 reads row 63 and row 64 reads row 0.
      const int from = (row + s.Height) % s.Height;
      for (int x = 0; x < width; ++x) {
        const int fx = std::min(x, s.Width - 1);
        std::copy_n(&s.Texels[static_cast<size_t>((from * s.Width + fx) * 4)], 4,
                    &atlas[static_cast<size_t>(((s.Top + row) * width + x) * 4)]);
      }
    }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
  // count as incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
  return name;
}

// Works in two passes, because the coordinates depend on the final atlas size: the first picks the
// visible geosets and their sections, the second appends their geometry. Visibility is frozen at
// the current FrameClock.Now. A material or texture id out of range throws from at().
TFloorModel MergeModel(const MdxModel& m, int32_t sequence) {
  TFloorModel f;
  const int64_t modelTime = SequenceTime(m, sequence, FrameClock.Now);
  // Geosets after the sixth are left out.
  const int geosets = std::min<int>(static_cast<int>(m.Geosets.size()), 6);
  std::vector<TSection> sections;
  // Geosets that agree in path, filter mode and team flag share one section, so the atlas holds
  // each such combination once.
  std::map<std::tuple<std::string, int, bool>, size_t> known;
  struct TPart {
    int Geoset;
    // An index rather than a pointer, since the section vector may still reallocate while parts
    // are collected.
    size_t Section;
  };
  std::vector<TPart> parts;
  for (int gi = 0; gi < geosets; ++gi) {
    if (!(GeosetAlpha(m, gi, modelTime) > 0)) continue;
    const GeosetChunk& g = m.Geosets[static_cast<size_t>(gi)];
    // What the last layer sets decides the look: its texture, its filter
    // mode, and red with alpha 0 for a team colour (untextured).
    const MaterialChunk& mat = m.Materials.at(static_cast<size_t>(g.MaterialId));
    if (mat.Layers.empty()) continue;
    const LayerChunk& layer = mat.Layers.back();
    const TextureChunk& t = m.Textures.at(static_cast<size_t>(layer.TextureId));
    const bool team = t.ReplaceableId == 1 || t.ReplaceableId == 2;
    const auto key = std::make_tuple(t.Path, layer.FilterMode, team);
    auto it = known.find(key);
    if (it == known.end()) {
      const float white[4] = {1, 1, 1, 1}, red[4] = {1, 0, 0, 0};
      sections.push_back(MakeSection(t.Path, layer.FilterMode, team ? red : white));
      it = known.emplace(key, sections.size() - 1).first;
    }
    parts.push_back({gi, it->second});
  }
  int width = 0, height = 0;
  // Fills in each section's Top and the atlas size, which the coordinates below are scaled by.
  // With no visible geoset the size stays 0 x 0, but then there are no parts to divide by it.
  f.Texture = UploadAtlas(sections, width, height);
  for (const TPart& p : parts) {
    const GeosetChunk& g = m.Geosets[static_cast<size_t>(p.Geoset)];
    const TSection& s = sections[p.Section];
    const float lo[3] = {g.MinimumExtent.x, g.MinimumExtent.y, g.MinimumExtent.z};
    const float hi[3] = {g.MaximumExtent.x, g.MaximumExtent.y, g.MaximumExtent.z};
    for (int k = 0; k < 3; ++k) {
      f.Lo[k] = std::min(f.Lo[k], lo[k]);
      f.Hi[k] = std::max(f.Hi[k], hi[k]);
    }
    f.Radius = std::max(f.Radius, g.BoundsRadius);
    // Shifts each geoset's indices past the vertices already merged: after a geoset of 100
    // vertices, triangle (0, 1, 2) becomes (100, 101, 102).
    const auto base = static_cast<uint32_t>(f.Vertices.size());
    f.Vertices.insert(f.Vertices.end(), g.Vertices.begin(), g.Vertices.end());
    for (size_t v = 0; v < g.Vertices.size(); ++v) {
      // Untextured sections and vertices without a coordinate sample the middle of their section.
      TVector2 uv = s.Textured && v < g.TextureCoordinates.size() ? g.TextureCoordinates[v] : TVector2{0.5f, 0.5f};
      if (uv.u < 0 || uv.u > 1 || uv.v < 0 || uv.v > 1) ++Inexact;
      // For a section 64 wide and 32 high with Top 70 in a 128 x 104 atlas, (1, 0.5) becomes (64 /
      // 128, 86 / 104), about (0.5, 0.827).
      f.TexCoords.push_back(
          {uv.u * static_cast<float>(s.Width) / static_cast<float>(width),
           (static_cast<float>(s.Top) + uv.v * static_cast<float>(s.Height)) / static_cast<float>(height)});
    }
    for (const TTriangle& t : g.Triangles) f.Indices.insert(f.Indices.end(), {base + t.a, base + t.b, base + t.c});
  }
  return f;
}

TFloorCircle CircleOf(const MdxModel& m) {
  TFloorCircle c;
  if (m.Geosets.empty()) return c;
  c.Geoset = &m.Geosets[0];
  const MaterialChunk& mat = m.Materials.at(static_cast<size_t>(c.Geoset->MaterialId));
  if (!mat.Layers.empty()) c.Texture = m.Textures.at(static_cast<size_t>(mat.Layers.back().TextureId)).Path;
  return c;
}

// GL applies the last call to the vertices first, so the model turns about its own origin and is
// then moved into place. The factor is 180 / pi: Heading is in radians, glRotated takes degrees.
void PlaceUnit(const TUnit& u) {
  glTranslated(u.Position.x, u.Position.y, 0);
  glRotated(u.Heading * 57.29577951308232, 0, 0, 1);
}

// Set by DrawFloorScene for the whole scene and read by DrawFloorModel.
bool UseBuffers = false;

void UploadBuffers(TFloorModel& f) {
  glGenBuffers(3, f.Buffers);
  glBindBuffer(GL_ARRAY_BUFFER, f.Buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.Vertices.size() * sizeof(TVector3)), f.Vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, f.Buffers[1]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.TexCoords.size() * sizeof(TVector2)), f.TexCoords.data(),
               GL_STATIC_DRAW);
  // While an array buffer is bound, gl*Pointer calls take their pointer as an offset into it, so
  // later drawing from client memory needs it unbound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.Buffers[2]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.Indices.size() * sizeof(uint32_t)), f.Indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

template <class Pick>
void DrawFloorModel(const TFloorModel& f, float scale, Pick drawn) {
  glBindTexture(GL_TEXTURE_2D, f.Texture);
  const void* indices = f.Indices.data();
  if (UseBuffers) {
    glBindBuffer(GL_ARRAY_BUFFER, f.Buffers[0]);
    // The pointer call records the buffer bound at this moment, and nullptr means offset 0 in it.
    // That is why the array buffer can be unbound before drawing, whereas the index buffer is
    // looked up by glDrawElements and stays bound until after the loop.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, f.Buffers[1]);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.Buffers[2]);
    indices = nullptr;
  } else {
    glVertexPointer(3, GL_FLOAT, 0, f.Vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, f.TexCoords.data());
  }
  for (const auto& unit : Units) {
    const TUnit& u = *unit;
    if (!drawn(u)) continue;
    if (!BoxInFrustum(f.Lo, f.Hi, f.Radius, static_cast<float>(u.Position.x), static_cast<float>(u.Position.y), 0))
      continue;
    glPushMatrix();
    PlaceUnit(u);
    if (scale != 1) glScalef(scale, scale, scale);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(f.Indices.size()), GL_UNSIGNED_INT, indices);
    glPopMatrix();
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The circles of one side (the colour mask is set once for the side): full
// ones under selected units, light ones under hovered ones as the game
// chooses them.
void DrawFloorCircles(const TFloorCircle& c, bool light, bool ownSide) {
  if (!c.Geoset) return;
  const GeosetChunk& g = *c.Geoset;
  const float lo[3] = {g.MinimumExtent.x, g.MinimumExtent.y, g.MinimumExtent.z};
  const float hi[3] = {g.MaximumExtent.x, g.MaximumExtent.y, g.MaximumExtent.z};
  UseTexture(c.Texture);
  glVertexPointer(3, GL_FLOAT, 0, g.Vertices.data());
  glTexCoordPointer(2, GL_FLOAT, 0, g.TextureCoordinates.data());
  // Once one of the player's own units is under the pointer, hovered units of other owners get no
  // light circle.
  const bool own = AnyHitOwn();
  for (size_t i = 0; i < Units.size(); ++i) {
    const TUnit& u = *Units[i];
    if ((u.Owner == PlayerId) != ownSide) continue;
    bool hovered = false;
    if (Mouse.Hovering)
      for (int32_t h : Mouse.Hits) hovered = hovered || h == u.Id;
    // A selected unit has the full circle already, so hovering over it adds no light one.
    const bool lit = !u.Selected && hovered && (!own || u.Owner == PlayerId);
    if (light ? !lit : !u.Selected) continue;
    if (!BoxInFrustum(lo, hi, g.BoundsRadius, static_cast<float>(u.Position.x), static_cast<float>(u.Position.y), 0))
      continue;
    glPushMatrix();
    PlaceUnit(u);
    // A modelscale of 10 means actual size; z is left alone.
    const float s = static_cast<float>(u.Attributes.modelscale) / 10;
    glScalef(s, s, 1);
    // Triangles is handed over directly as a packed list of 16-bit indices, three to a triangle.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * g.Triangles.size()), GL_UNSIGNED_SHORT, g.Triangles.data());
    glPopMatrix();
  }
}

std::vector<uint8_t> ReadWindow() {
  std::vector<uint8_t> pixels(static_cast<size_t>(ViewportSize.Width * ViewportSize.Height * 3));
  // The default alignment of 4 pads each row: 1278 pixels take 3834 bytes but would be written as
  // 3836, running past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, ViewportSize.Width, ViewportSize.Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void WritePpm(const std::string& path, const std::vector<uint8_t>& pixels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const int w = ViewportSize.Width, h = ViewportSize.Height;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  // GL returns the bottom row first while a PPM starts at the top, so the rows are written in
  // reverse.
  for (int y = h - 1; y >= 0; --y)
    std::fwrite(&pixels[static_cast<size_t>(y * w * 3)], 1, static_cast<size_t>(w * 3), f);
  std::fclose(f);
}

}  // namespace

void BuildFloor() {
  for (TFloorModel* f : {&Zergling, &Altar}) {
    // The names are 0 before the first build. They have to be freed before the assignments below
    // overwrite them.
    if (f->Texture) glDeleteTextures(1, &f->Texture);
    if (f->Buffers[0]) glDeleteBuffers(3, f->Buffers);
  }
  Inexact = 0;
  Zergling = MergeModel(ModelSet[ModelZergling], 1);
  Altar = MergeModel(ModelSet[ModelAltar], 1);
  UploadBuffers(Zergling);
  UploadBuffers(Altar);
  FullCircle = CircleOf(ModelSet[ModelSelectionCircle]);
  LightCircle = CircleOf(ModelSet[ModelSelectionCircleLight]);
}

void DrawFloorScene(bool buffers) {
  UseBuffers = buffers;
  glClearColor(0, 0, 0, 1);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  SetupView();
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  DrawTerrain();
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const auto isZergling = [](const TUnit& u) { return u.Model == "zergling.mdx"; };
  DrawFloorModel(Zergling, 0.6f, isZergling);
  // Every unit that is not a zergling is drawn as an altar, whatever its model.
  DrawFloorModel(Altar, 1.0f, [&](const TUnit& u) { return !isZergling(u); });
  // The circle textures are not premultiplied like the atlases, so the source colour has to be
  // weighted by its alpha here.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With red masked off, the player's circles change only green and blue; the other side's pass
  // below writes only red. The full mask must be restored afterwards, as it would also limit the
  // next glClear.
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
  DrawFloorCircles(FullCircle, false, true);
  DrawFloorCircles(LightCircle, true, true);
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
  DrawFloorCircles(FullCircle, false, false);
  DrawFloorCircles(LightCircle, true, false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_TEXTURE_2D);
}

double FloorPictureDifference() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  SetupView();
  glEnable(GL_DEPTH_TEST);
  DrawTerrain();
  DrawUnits(false);
  glFinish();
  // The picture is copied out before DrawFloorScene clears the same window.
  const std::vector<uint8_t> game = ReadWindow();
  DrawFloorScene(false);
  glFinish();
  const std::vector<uint8_t> floor = ReadWindow();
  if (const char* dir = std::getenv("ZABU_FLOOR_DUMP")) {
    WritePpm(std::string(dir) + "/game.ppm", game);
    WritePpm(std::string(dir) + "/floor.ppm", floor);
  }
  size_t differing = 0;
  for (size_t p = 0; p + 2 < game.size(); p += 3) {
    int most = 0;
    // A pixel is judged by its worst channel: differences of 3, 9 and 0 count it once, 8, 8 and 8
    // not at all.
    for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int(game[p + k]) - int(floor[p + k])));
    if (most > 8) ++differing;
  }
  return game.empty() ? 0 : static_cast<double>(differing) / static_cast<double>(game.size() / 3);
}

int FloorInexact() { return Inexact; }
