// The model set. Axes: x forward (a unit's facing), y to its left, z up;
// the origin is the point on the ground the unit stands on. Only geoset
// visibility animates, so motion is made of geosets that take turns through
// step (non-interpolated) alpha tracks.
#include <cmath>

#include "content/Content.h"
#include "content/Mesh.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265358979f;

mdx::Sequence Seq(const char* name, int start, int end, float moveSpeed = 0) {
  mdx::Sequence s;
  s.name = name;
  s.start = start;
  s.end = end;
  s.moveSpeed = moveSpeed;
  return s;
}

mdx::Layer MakeLayer(int filter, int texture, uint32_t shading = 0) {
  mdx::Layer l;
  l.filterMode = filter;
  l.textureId = texture;
  l.shadingFlags = shading;
  return l;
}

mdx::Material OneLayer(int filter, int texture, uint32_t shading = 0) {
  mdx::Material m;
  m.layers.push_back(MakeLayer(filter, texture, shading));
  return m;
}

mdx::Texture Tex(const char* path, uint32_t flags = 0) {
  mdx::Texture t;
  t.path = path;
  t.flags = flags;
  return t;
}

// A step track that shows the geoset at the listed times: keys are (time,
// visible) pairs; the last key must lie at or after the end of the last
// sequence so every time in it is covered.
mdx::GeosetAnimation Visibility(int geoset, const std::vector<std::pair<int, bool>>& keys) {
  mdx::GeosetAnimation a;
  a.geosetId = geoset;
  a.hasAlphaTrack = true;
  a.alphaTrack.interpolation = mdx::InterpNone;
  for (auto [t, on] : keys) a.alphaTrack.keys.push_back({t, on ? 1.0f : 0.0f});
  return a;
}

mdx::Geoset WithMaterial(mdx::Geoset g, int material) {
  g.materialId = material;
  return g;
}

// Drops faces that look straight down: they lie on the ground and are never seen.
Mesh DropBottoms(const Mesh& m) {
  Mesh out;
  for (const Poly& p : m.polys) {
    Vec3 n = Normalize(Cross(p.pts[1] - p.pts[0], p.pts[2] - p.pts[0]));
    if (n.z < -0.99f) continue;
    out.polys.push_back(p);
  }
  return out;
}

// Uniform scale of every geoset, applied after baking so the skins keep
// their density relative to the model.
void ScaleGeosets(mdx::Model& m, float s) {
  for (mdx::Geoset& g : m.geosets)
    for (Vec3& v : g.vertices) v = v * s;
}

// Flat ellipse at height z as a fan of triangles; the texture's inscribed
// circle maps onto it, so a radial texture fades out at the rim. Rounder
// than a quad, so less of it writes depth where nothing shows.
mdx::Geoset GroundDisc(float cx, float cy, float rx, float ry, float z, int sides = 12) {
  mdx::Geoset g;
  g.vertices.push_back({cx, cy, z});
  g.uvs.push_back({0.5f, 0.5f});
  for (int i = 0; i < sides; ++i) {
    float a = 2 * kPi * float(i) / float(sides);
    g.vertices.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), z});
    g.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  g.normals.assign(g.vertices.size(), {0, 0, 1});
  for (int i = 0; i < sides; ++i) {
    g.indices.push_back(0);
    g.indices.push_back(static_cast<uint16_t>(1 + i));
    g.indices.push_back(static_cast<uint16_t>(1 + (i + 1) % sides));
  }
  return g;
}

// ---------------------------------------------------------------------------
// Zergling: a small clawed quadruped, designed about 65 units nose to tail
// and scaled to 40 (24 on screen at the drawing's 0.6: a one-cell body of
// about 18 plus its tail). Geosets: 0 back spines in team colour, 1-4 the
// body in four walk poses, 5 the shadow, drawn last so it darkens only the
// ground around the body (it writes depth, and would hide the toes below it).

enum ZerglingSurface { kHide, kCarapace, kBelly, kClaw, kEye, kMouth };

Atlas ZerglingAtlas() {
  Atlas a;
  a.width = 256;
  a.height = 128;
  a.cell = 16;
  // The game samples skins without mipmaps: about 1.5 texels per screen
  // pixel at the drawn size (0.62 here, 0.6 in the game) keeps them calm.
  a.period = 28;
  return a;
}

// Faces turned downward take the belly colour.
void Underside(Mesh& m, int from, int to) {
  for (Poly& p : m.polys) {
    if (p.surface != from) continue;
    Vec3 n = Normalize(Cross(p.pts[1] - p.pts[0], p.pts[2] - p.pts[0]));
    if (n.z < -0.35f) p.surface = to;
  }
}

// The segment counts are what about 15 pixels on screen (the default view)
// can show: a pose is 344 triangles; 558 with rounder parts gave the same
// outline within a pixel and cost every frame.
Mesh ZerglingBody(float phase) {
  Mesh m;
  const float bob = 0.8f * std::fabs(std::sin(phase));
  const float sway = 2.0f * std::sin(phase);
  Mesh trunk;
  trunk.Append(Ellipsoid({-5, 0, 13 + bob}, {12, 7.5f, 6.5f}, 6, 3, kHide));
  trunk.Append(Ellipsoid({7, 0, 14 + bob}, {9, 8, 7}, 6, 3, kHide));
  trunk.Append(Ellipsoid({18, 0, 12 + bob}, {7.5f, 5.5f, 5}, 5, 3, kHide));
  trunk.Append(Ellipsoid({24.5f, 0, 10 + bob}, {5, 3.8f, 3}, 4, 2, kHide));
  Underside(trunk, kHide, kBelly);
  m.Append(trunk);
  // Carapace plates over the back and head.
  m.Append(Ellipsoid({-4, 0, 17.5f + bob}, {10, 6.2f, 2.6f}, 5, 2, kCarapace));
  m.Append(Ellipsoid({8, 0, 19.5f + bob}, {7, 6.8f, 2.4f}, 5, 2, kCarapace));
  m.Append(Ellipsoid({17.5f, 0, 16 + bob}, {5, 4.2f, 1.8f}, 4, 2, kCarapace));
  // Eyes and jaws.
  for (float side : {-1.0f, 1.0f}) {
    m.Append(Ellipsoid({21.5f, side * 4.4f, 13.5f + bob}, {1.7f, 1.2f, 1.3f}, 3, 2, kEye));
    m.Append(Tube({{22, side * 3.2f, 8.5f + bob}, {27, side * 4.6f, 7.5f + bob}, {31, side * 1.8f, 6.8f + bob}},
                  {1.4f, 1.0f, 0}, 3, kClaw));
    // Blades sweeping back from the shoulders: the creature's outline from above.
    m.Append(Tube(
        {{8, side * 5, 19 + bob}, {2, side * 11, 27 + bob}, {-8, side * 15, 30 + bob}, {-17, side * 16, 27.5f + bob}},
        {2.0f, 1.6f, 1.0f, 0}, 3, kClaw));
  }
  m.Append(Ellipsoid({26.5f, 0, 8.6f + bob}, {2.6f, 2.6f, 1.4f}, 4, 2, kMouth));
  // Tail, swaying with the stride.
  m.Append(Tube({{-15, 0, 12 + bob}, {-22, sway * 0.5f, 10 + bob}, {-28, sway, 7}, {-34, sway * 1.6f, 5}},
                {3.6f, 2.6f, 1.4f, 0}, 3, kHide));

  // Legs: diagonal pairs move together; a foot lifts while it swings forward.
  struct Leg {
    float hipX, side, offset;
    bool front;
  };
  const Leg legs[] = {{9, 1, 0, true}, {9, -1, kPi, true}, {-9, 1, kPi, false}, {-9, -1, 0, false}};
  for (const Leg& l : legs) {
    float p = phase + l.offset;
    float reach = 4.5f * std::cos(p);
    float lift = std::max(0.0f, -std::sin(p)) * 4.0f;
    float s = l.side;
    if (l.front) {
      float fx = 14 + reach;
      m.Append(Tube({{l.hipX, s * 6, 13 + bob}, {l.hipX + 2, s * 11.5f, 9 + bob}, {fx, s * 11, 2.5f + lift}},
                    {3.2f, 2.2f, 1.4f}, 4, kHide));
      // Hooked claws.
      for (float toe : {-1.2f, 1.2f})
        m.Append(Tube({{fx, s * 11 + toe, 2.5f + lift},
                       {fx + 3.5f, s * 11 + toe * 1.6f, 2 + lift},
                       {fx + 5.5f, s * 11 + toe * 1.8f, lift}},
                      {1.1f, 0.8f, 0}, 3, kClaw));
    } else {
      float fx = -12 + reach;
      m.Append(Tube({{l.hipX, s * 6.5f, 13 + bob},
                     {-4, s * 12.5f, 10 + bob},
                     {-13, s * 12, 5 + lift * 0.5f},
                     {fx, s * 11.5f, 1 + lift}},
                    {3.8f, 2.8f, 1.6f, 1.2f}, 4, kHide));
      for (float toe : {-1.0f, 1.0f})
        m.Append(Tube({{fx, s * 11.5f + toe, 1 + lift}, {fx + 4, s * 11.5f + toe * 1.5f, lift}}, {0.9f, 0}, 3, kClaw));
    }
  }
  return m;
}

Mesh ZerglingSpines() {
  Mesh m;
  const float spines[][3] = {{-12, 0, 18.5f}, {-5, 0, 19.5f}, {2, 0, 20.5f}, {9, 0, 21.5f}};
  for (const auto& s : spines) m.Append(Tube({{s[0], s[1], s[2]}, {s[0] - 4, s[1], s[2] + 5}}, {1.8f, 0}, 4, 0));
  return m;
}

mdx::Model Zergling() {
  mdx::Model m;
  m.name = "Zergling";
  // Sequence 1 is the walk: four poses of 90 ms of model time (270 ms of
  // game time each, since model time runs at a third of the clock).
  const int frame = 90;
  const int walkEnd = kSecondStart + 4 * frame;
  m.sequences = {Seq("Stand", kStandStart, kStandEnd), Seq("Walk", kSecondStart, walkEnd, 270)};
  m.textures = {Tex("Textures/Zergling.blp"), Tex("Textures/Shadow.blp"), mdx::Texture{1, "", 0}};
  m.materials = {OneLayer(mdx::FilterTransparent, 0), OneLayer(mdx::FilterBlend, 1, mdx::ShadingUnshaded),
                 OneLayer(mdx::FilterNone, 2)};
  Atlas atlas = ZerglingAtlas();
  m.geosets.push_back(WithMaterial(BakeFlat(ZerglingSpines(), {0.5f, 0.5f}), 2));
  for (int k = 0; k < 4; ++k)
    m.geosets.push_back(WithMaterial(Bake(ZerglingBody(float(k) * kPi / 2), atlas, false), 0));
  // Close to a world unit above the ground, clear of the terrain's depth
  // resolution (about 0.25 units at the camera's distance) and below the
  // selection circles (1.6).
  m.geosets.push_back(WithMaterial(GroundDisc(0, 0, 38, 25, 2.5f), 1));
  for (int k = 0; k < 4; ++k) {
    std::vector<std::pair<int, bool>> keys = {{kStandStart, k == 0}, {kStandEnd, k == 0}};
    for (int i = 0; i < 4; ++i) keys.push_back({kSecondStart + i * frame, i == k});
    keys.push_back({walkEnd, k == 0});
    m.geosetAnimations.push_back(Visibility(1 + k, keys));
  }
  ScaleGeosets(m, 0.62f);
  mdx::Finalize(m);
  return m;
}

// ---------------------------------------------------------------------------
// Altar of Kings: a shrine on a stepped platform, designed 120 units square
// and scaled to 66 (a building of four cells, 64 units), with a fire bowl in
// its forecourt and two braziers at the front corners.
// Geosets: 0 stone work, 1 the glow around the fires, 2-4 flames taking turns.

enum AltarSurface { kDarkStone, kBrick, kMarble, kGold, kRoof, kWood, kEmber };

Atlas AltarAtlas() {
  Atlas a;
  a.width = 1024;
  a.height = 512;
  a.cell = 64;
  a.period = 75;  // about 1.5 texels per world unit at the 0.55 scale
  return a;
}

Mesh AltarStructure() {
  Mesh m;
  // Platform in three tiers, with steps on the front (-y) side.
  m.Append(Box({-60, -60, 0}, {60, 60, 5}, kDarkStone));
  m.Append(Box({-50, -50, 5}, {50, 50, 11}, kBrick));
  m.Append(Box({-40, -40, 11}, {40, 40, 17}, kMarble));
  m.Append(Box({-13, -57, 5}, {13, -50, 8}, kDarkStone));
  m.Append(Box({-13, -47, 11}, {13, -40, 14}, kBrick));
  // The shrine house on the back half, gable roof with its ridge along x.
  m.Append(Box({-32, 2, 17}, {32, 36, 46}, kBrick));
  m.Append(Box({-34, 0, 44}, {34, 38, 48}, kGold));
  m.Append(Frustum({-38, -4, 48}, {38, 42, 48}, 70, 38, 0, kRoof));
  m.Append(Box({-9, 1, 17}, {9, 2.5f, 37}, kWood));  // door
  m.Append(Box({-11, 0.5f, 37}, {11, 2.5f, 40}, kGold));
  // Front columns of the porch.
  for (float x : {-26.0f, 26.0f}) {
    m.Append(Box({x - 5, -12, 17}, {x + 5, -2, 20}, kBrick));
    m.Append(Cylinder({x, -7, 20}, 3.6f, 3.2f, 24, 8, kMarble));
    m.Append(Box({x - 5, -12, 44}, {x + 5, -2, 47}, kGold));
  }
  m.Append(Frustum({-34, -14, 47}, {34, 2, 47}, 53, 34, 0, kRoof));  // porch roof
  // Finials on the ridge.
  for (float x : {-36.0f, 36.0f}) m.Append(Cylinder({x, 19, 68}, 2.6f, 0, 10, 6, kGold));
  m.Append(Cylinder({0, 19, 68}, 3.5f, 0, 16, 6, kGold));
  // Fire bowl in the forecourt.
  m.Append(Cylinder({0, -24, 17}, 7, 6, 5, 8, kMarble));
  m.Append(Cylinder({0, -24, 22}, 6, 11, 6, 8, kGold));
  m.Append(Cylinder({0, -24, 27.5f}, 9.5f, 9.5f, 0.5f, 8, kEmber));
  // Braziers at the front corners of the second tier.
  for (float x : {-45.0f, 45.0f}) {
    m.Append(Box({x - 4, -49, 11}, {x + 4, -41, 14}, kDarkStone));
    m.Append(Cylinder({x, -45, 14}, 2.6f, 2.2f, 14, 6, kMarble));
    m.Append(Cylinder({x, -45, 28}, 2.5f, 6, 4, 6, kGold));
    m.Append(Cylinder({x, -45, 31.5f}, 5.2f, 5.2f, 0.5f, 6, kEmber));
  }
  return DropBottoms(m);
}

struct Fire {
  float x, y, z, size;
};
const Fire kFires[] = {{0, -24, 28, 1.0f}, {-45, -45, 32, 0.55f}, {45, -45, 32, 0.55f}};

// Crossed vertical quads; the flame texture holds four shapes side by side.
mdx::Geoset Flames(int shape, float heightScale) {
  mdx::Geoset g;
  for (const Fire& f : kFires) {
    float w = 8 * f.size, h = 34 * f.size * heightScale;
    for (int q = 0; q < 3; ++q) {
      float a = float(q) * kPi / 3 + float(shape) * 0.4f;
      Vec3 d{std::cos(a) * w, std::sin(a) * w, 0};
      uint16_t first = static_cast<uint16_t>(g.vertices.size());
      g.vertices.push_back({f.x - d.x, f.y - d.y, f.z});
      g.vertices.push_back({f.x + d.x, f.y + d.y, f.z});
      g.vertices.push_back({f.x + d.x, f.y + d.y, f.z + h});
      g.vertices.push_back({f.x - d.x, f.y - d.y, f.z + h});
      Vec3 n{-std::sin(a), std::cos(a), 0};
      g.normals.insert(g.normals.end(), 4, n);
      float u0 = float(shape) / 4, u1 = float(shape + 1) / 4;
      g.uvs.push_back({u0, 0});
      g.uvs.push_back({u1, 0});
      g.uvs.push_back({u1, 1});
      g.uvs.push_back({u0, 1});
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) g.indices.push_back(static_cast<uint16_t>(first + i));
    }
  }
  return g;
}

mdx::Geoset Glows() {
  mdx::Geoset g;
  for (const Fire& f : kFires) {
    mdx::Geoset q = GroundDisc(f.x, f.y, 22 * f.size, 22 * f.size, f.z + 1.5f, 8);
    uint16_t first = static_cast<uint16_t>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), q.vertices.begin(), q.vertices.end());
    g.normals.insert(g.normals.end(), q.normals.begin(), q.normals.end());
    g.uvs.insert(g.uvs.end(), q.uvs.begin(), q.uvs.end());
    for (uint16_t i : q.indices) g.indices.push_back(static_cast<uint16_t>(first + i));
  }
  return g;
}

// Flicker: three flame geosets take turns at uneven intervals, so the fire
// never settles into a visible rhythm.
std::vector<mdx::GeosetAnimation> Flicker(int firstGeoset, const std::vector<std::pair<int, int>>& spans) {
  const int pattern[] = {0, 1, 2, 1, 0, 2, 1, 2, 0, 1, 0, 2};
  const int lengths[] = {60, 45, 70, 40, 55, 65, 35, 50, 75, 45, 60, 40};
  std::vector<std::vector<std::pair<int, bool>>> keys(3);
  for (auto [start, end] : spans) {
    int t = start, i = 0;
    while (t < end) {
      for (int k = 0; k < 3; ++k) keys[k].push_back({t, pattern[i % 12] == k});
      t += lengths[i % 12];
      ++i;
    }
    for (int k = 0; k < 3; ++k) keys[k].push_back({end, pattern[0] == k});
  }
  std::vector<mdx::GeosetAnimation> out;
  for (int k = 0; k < 3; ++k) out.push_back(Visibility(firstGeoset + k, keys[k]));
  return out;
}

mdx::Model Altar() {
  mdx::Model m;
  m.name = "AltarOfKings";
  const int secondEnd = kSecondStart + 2000;
  m.sequences = {Seq("Stand", kStandStart, kStandEnd), Seq("Stand Work", kSecondStart, secondEnd)};
  m.textures = {Tex("Textures/AltarOfKings.blp"), Tex("Textures/Flame.blp"), Tex("Textures/Glow.blp")};
  m.materials = {OneLayer(mdx::FilterTransparent, 0),
                 OneLayer(mdx::FilterAdditive, 1, mdx::ShadingUnshaded | mdx::ShadingTwoSided | mdx::ShadingNoDepthSet),
                 OneLayer(mdx::FilterAdditive, 2, mdx::ShadingUnshaded | mdx::ShadingNoDepthSet)};
  m.geosets.push_back(WithMaterial(Bake(AltarStructure(), AltarAtlas(), true), 0));
  m.geosets.push_back(WithMaterial(Glows(), 2));
  m.geosets.push_back(WithMaterial(Flames(0, 1.0f), 1));
  m.geosets.push_back(WithMaterial(Flames(1, 1.15f), 1));
  m.geosets.push_back(WithMaterial(Flames(2, 0.9f), 1));
  m.geosetAnimations = Flicker(2, {{kStandStart, kStandEnd}, {kSecondStart, secondEnd}});
  ScaleGeosets(m, 0.55f);
  mdx::Finalize(m);
  return m;
}

// ---------------------------------------------------------------------------
// Crate: a wooden box 28 units wide with a frame.

mdx::Model Crate() {
  mdx::Model m;
  m.name = "caisse";
  m.sequences = {Seq("Stand", kStandStart, kStandEnd), Seq("Stand 2", kSecondStart, kSecondStart + 1000)};
  m.textures = {Tex("Textures/Crate.blp")};
  m.materials = {OneLayer(mdx::FilterTransparent, 0)};
  Atlas a;
  a.width = 256;
  a.height = 64;
  a.cell = 16;
  a.period = 28;
  Mesh mesh = Box({-13, -13, 0}, {13, 13, 26}, 0);
  const float e = 14, t = 3;
  // Frame rails along the twelve edges, standing slightly proud of the planks.
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) mesh.Append(Box({sx * e - t, sy * e - t, 0}, {sx * e + t, sy * e + t, 27}, 1));
  for (float z : {0.0f, 24.0f}) {
    mesh.Append(Box({-e, -e - 1, z}, {e, -e + t, z + 3}, 1));
    mesh.Append(Box({-e, e - t, z}, {e, e + 1, z + 3}, 1));
    mesh.Append(Box({-e - 1, -e, z}, {-e + t, e, z + 3}, 1));
    mesh.Append(Box({e - t, -e, z}, {e + 1, e, z + 3}, 1));
  }
  m.geosets.push_back(WithMaterial(Bake(DropBottoms(mesh), a, true), 0));
  mdx::Finalize(m);
  return m;
}

// ---------------------------------------------------------------------------
// Flag: a pole with a cloth in team colour that waves in three poses.

mdx::Model Flag() {
  mdx::Model m;
  m.name = "Flag";
  const int frame = 120;
  const int secondEnd = kSecondStart + 3 * frame;
  m.sequences = {Seq("Stand", kStandStart, kStandEnd), Seq("Stand 2", kSecondStart, secondEnd)};
  m.textures = {Tex("Textures/Flag.blp"), mdx::Texture{1, "", 0}};
  m.materials = {OneLayer(mdx::FilterTransparent, 0), OneLayer(mdx::FilterNone, 1, mdx::ShadingTwoSided)};
  Atlas a;
  a.width = 256;
  a.height = 64;
  a.cell = 16;
  a.period = 10;
  Mesh pole = Cylinder({0, 0, 0}, 1.6f, 1.2f, 60, 6, 0);
  pole.Append(Ellipsoid({0, 0, 61.5f}, {2.4f, 2.4f, 2.4f}, 6, 3, 1));
  m.geosets.push_back(WithMaterial(Bake(DropBottoms(pole), a, false), 0));
  for (int k = 0; k < 3; ++k) {
    Mesh cloth;
    const int cols = 6;
    for (int i = 0; i < cols; ++i) {
      auto wave = [&](int c) {
        float x = float(c) * 4;
        return Vec3{x, 1.0f + 2.5f * std::sin(float(c) * 0.9f - float(k) * 2.1f) * float(c) / cols, -0.15f * x};
      };
      Vec3 p0 = wave(i), p1 = wave(i + 1);
      cloth.Add({{p0.x + 1.2f, p0.y, 58 + p0.z},
                 {p0.x + 1.2f, p0.y, 40 + p0.z},
                 {p1.x + 1.2f, p1.y, 40 + p1.z},
                 {p1.x + 1.2f, p1.y, 58 + p1.z}},
                0);
    }
    m.geosets.push_back(WithMaterial(BakeFlat(cloth, {0.5f, 0.5f}), 1));
  }
  for (int k = 0; k < 3; ++k) {
    std::vector<std::pair<int, bool>> keys = {{kStandStart, k == 0}, {kStandEnd, k == 0}};
    for (int i = 0; i < 3; ++i) keys.push_back({kSecondStart + i * frame, i == k});
    keys.push_back({secondEnd, k == 0});
    m.geosetAnimations.push_back(Visibility(1 + k, keys));
  }
  mdx::Finalize(m);
  return m;
}

// ---------------------------------------------------------------------------
// Selection circles: flat rings just above the ground. The drawing scales x
// and y by modelscale / 10; at modelscale 10 the outer radius is 21 units, so
// a zergling's 6 gives 12.6, just outside its body.

mdx::Model Circle(bool light) {
  mdx::Model m;
  m.name = light ? "SelectionCircleLight" : "SelectionCircle";
  m.sequences = {Seq("Stand", kStandStart, kStandEnd), Seq("Stand 2", kSecondStart, kSecondStart + 1000)};
  m.textures = {Tex(light ? "Textures/SelectionCircleLight.blp" : "Textures/SelectionCircle.blp", 1)};
  m.materials = {OneLayer(mdx::FilterBlend, 0, mdx::ShadingUnshaded | mdx::ShadingTwoSided)};
  const int segs = 48;
  // Above a unit's shadow (which writes depth), whatever the circle's scale.
  const float outer = 21, inner = light ? 18.8f : 17.8f, z = 1.6f;
  mdx::Geoset g;
  for (int j = 0; j <= segs; ++j) {
    float a = 2 * kPi * float(j) / float(segs);
    float c = std::cos(a), s = std::sin(a);
    g.vertices.push_back({c * inner, s * inner, z});
    g.vertices.push_back({c * outer, s * outer, z});
    g.normals.insert(g.normals.end(), 2, {0, 0, 1});
    float u = float(j) / float(segs) * 8;  // the texture repeats eight times around
    g.uvs.push_back({u, 0});
    g.uvs.push_back({u, 1});
  }
  for (int j = 0; j < segs; ++j) {
    uint16_t i = static_cast<uint16_t>(2 * j);
    for (uint16_t k : {0, 1, 3, 0, 3, 2}) g.indices.push_back(static_cast<uint16_t>(i + k));
  }
  m.geosets.push_back(g);
  mdx::Finalize(m);
  return m;
}

}  // namespace

std::vector<NamedModel> BuildModels() {
  return {{"Models/AltarOfKings.mdx", Altar()},
          {"Models/caisse.mdx", Crate()},
          {"Models/zergling.mdx", Zergling()},
          {"Models/SelectionCircle.mdx", Circle(false)},
          {"Models/SelectionCircleLight.mdx", Circle(true)},
          {"Models/Flag.mdx", Flag()}};
}

}  // namespace content
