// preview_models OUT_DIR [NOW_MS ...]: renders the model set the way the game
// draws it (camera tilt and distance, unlit, first six geosets, geoset
// visibility, the last layer's texture and filter mode) over the grass, with
// a small software rasteriser, and writes one TGA per moment. A look check
// for the content, not part of the build.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "content/Content.h"

namespace {

using mdx::Vec3;

struct Colour {
  float r, g, b, a;
};

// Colour and depth planes of one frame, both indexed y * w + x with the top row first. Depth
// starts at 1e30 so that the first pixel drawn anywhere passes the depth test.
struct Target {
  int w, h;
  std::vector<Colour> px;
  std::vector<float> depth;
  Target(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, {0, 0, 0, 1}), depth(size_t(w_) * h_, 1e30f) {}
};

// Looks up a model's texture by swapping the last three characters of its path for tga, as the map
// is keyed by the TGA file names. Null means no match, and Triangle then uses plain white. The
// pointer aims into the map, which must outlive it.
const tga::Image* Find(const std::map<std::string, tga::Image>& textures, const std::string& path) {
  if (path.size() < 3) return nullptr;
  auto it = textures.find(path.substr(0, path.size() - 3) + "tga");
  return it == textures.end() ? nullptr : &it->second;
}

// Bilinear lookup with texel centres at half positions: on a 4-pixel-wide image u = 0.5 gives x =
// 1.5, an equal mix of texels 1 and 2.
Colour Sample(const tga::Image& img, float u, float v) {
  float x = u * float(img.width) - 0.5f, y = v * float(img.height) - 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int xi, int yi) {
    // The second modulo wraps negative coordinates, since % keeps the sign in C++: -1 on a width
    // of 4 gives -1, then 3.
    const tga::Rgba& p =
        img.At(((xi % img.width) + img.width) % img.width, ((yi % img.height) + img.height) % img.height);
    return Colour{p.r / 255.f, p.g / 255.f, p.b / 255.f, p.a / 255.f};
  };
  Colour a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  auto lerp = [](Colour p, Colour q, float t) {
    return Colour{p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
  };
  return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
}

// Camera as the game sets it: eye 1162.47 behind and 1600 above the look-at
// point, 30 degree vertical field of view on a 1024-pixel-high screen.
struct Camera {
  Vec3 centre;
  float f = 512.0f / std::tan(15.0f * 3.14159265f / 180.0f);
  int w, h;
  float zoom;
  // Screen position (pixels, y down) and view depth.
  std::array<float, 3> Project(Vec3 p) const {
    Vec3 eye{centre.x, centre.y - 1162.468f, 1600};
    Vec3 fwd{0, 1162.468f, -1600};
    // The eye is about 1977.7 units from the look-at point, so with f near 1910.8 one unit across
    // there covers about 0.97 pixel, or 2.9 at zoom 3.
    float l = std::sqrt(fwd.y * fwd.y + fwd.z * fwd.z);
    fwd = {0, fwd.y / l, fwd.z / l};
    Vec3 right{1, 0, 0};
    Vec3 up{0, -fwd.z, fwd.y};  // right x fwd
    Vec3 d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    // Coordinates along the camera's right, up and forward axes. The projection divides by zc, so
    // points must lie in front of the eye.
    float xc = d.x * right.x, yc = d.y * up.y + d.z * up.z, zc = d.y * fwd.y + d.z * fwd.z;
    return {float(w) / 2 + f * zoom * xc / zc, float(h) / 2 - f * zoom * yc / zc, zc};
  }
};

struct Vert {
  Vec3 p;
  float u, v;
};

// Fills one triangle by testing each pixel centre of its clipped bounding box. The weights are
// divided by the signed area, so both windings are drawn and there is no back-face culling.
void Triangle(Target& t, const Camera& cam, const Vert (&v)[3], const tga::Image* tex, Colour colour, int filter) {
  std::array<float, 3> s[3];
  for (int i = 0; i < 3; ++i) s[i] = cam.Project(v[i].p);
  int x0 = std::max(0, int(std::floor(std::min({s[0][0], s[1][0], s[2][0]}))));
  int x1 = std::min(t.w - 1, int(std::ceil(std::max({s[0][0], s[1][0], s[2][0]}))));
  int y0 = std::max(0, int(std::floor(std::min({s[0][1], s[1][1], s[2][1]}))));
  int y1 = std::min(t.h - 1, int(std::ceil(std::max({s[0][1], s[1][1], s[2][1]}))));
  float area = (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1]);
  // A triangle seen edge-on has no area to divide by.
  if (std::fabs(area) < 1e-9f) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = float(x) + 0.5f, py = float(y) + 0.5f;
      float w0 = ((s[1][0] - px) * (s[2][1] - py) - (s[2][0] - px) * (s[1][1] - py)) / area;
      float w1 = ((s[2][0] - px) * (s[0][1] - py) - (s[0][0] - px) * (s[2][1] - py)) / area;
      float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      // 1/z, u/z and v/z are linear across the screen while z, u and v are not, so the former are
      // blended and then multiplied back by z. Halfway between depths 1000 and 3000 this gives
      // 1500, not 2000.
      float iz = w0 / s[0][2] + w1 / s[1][2] + w2 / s[2][2];
      float z = 1 / iz;
      size_t i = size_t(y) * t.w + x;
      // On equal depth the pixel drawn first stays.
      if (z >= t.depth[i]) continue;
      float u = (w0 * v[0].u / s[0][2] + w1 * v[1].u / s[1][2] + w2 * v[2].u / s[2][2]) * z;
      float vv = (w0 * v[0].v / s[0][2] + w1 * v[1].v / s[1][2] + w2 * v[2].v / s[2][2]) * z;
      Colour c = tex ? Sample(*tex, u, vv) : Colour{1, 1, 1, 1};
      c = {c.r * colour.r, c.g * colour.g, c.b * colour.b, c.a * colour.a};
      Colour& d = t.px[i];
      // The alpha test comes before the depth write, so a cut-out pixel leaves whatever lies
      // behind it open to later drawing.
      if (filter == 1 && c.a <= 0.8f) continue;
      if (filter == 3) {
        // Additive mode ignores the source alpha and caps each channel at 1.
        d = {std::min(1.f, d.r + c.r), std::min(1.f, d.g + c.g), std::min(1.f, d.b + c.b), 1};
      } else if (filter == 1 || filter == 2) {
        d = {d.r + (c.r - d.r) * c.a, d.g + (c.g - d.g) * c.a, d.b + (c.b - d.b) * c.a, 1};
      } else {
        d = c;
      }
      // Blended and additive pixels claim their depth too, so anything drawn later and farther
      // away is rejected there: draw order matters.
      t.depth[i] = z;
    }
}

// Alpha of geoset g at modelTime, decided by the first animation that names it; a geoset without
// one is fully visible. Keys hold their value until the next key: with 1 at time 0 and 0 at time
// 1000, time 400 gives 1. A time before the first key or after the last gives 0, as does an
// animation without a track.
float Visible(const mdx::Model& m, int g, int modelTime) {
  for (const mdx::GeosetAnimation& a : m.geosetAnimations) {
    if (a.geosetId != g) continue;
    if (!a.hasAlphaTrack) return 0;
    const auto& k = a.alphaTrack.keys;
    int before = -1, after = -1;
    for (size_t i = 0; i < k.size(); ++i)
      if (k[i].time <= modelTime) before = int(i);
    for (size_t i = k.size(); i-- > 0;)
      if (k[i].time >= modelTime)
        after = int(i);
      else
        break;
    if (before < 0 || after < 0) return 0;
    return k[size_t(before)].value;
  }
  return 1;
}

void DrawModel(Target& t, const Camera& cam, const mdx::Model& m, const std::map<std::string, tga::Image>& textures,
               int sequence, long now, Vec3 at, float scale, float scaleZ, int colourMask) {
  const mdx::Sequence& s = m.sequences[size_t(sequence)];
  long len = s.end - s.start;
  // Model time runs at a third of now and loops inside the sequence. The added len keeps the
  // remainder from going negative: for a sequence 1000 to 2000 and now = 900, 300 - 1000 leaves
  // -700, then 300, so the time is 1300. A sequence of zero length stays at its start.
  int modelTime = int(len ? ((now / 3 - s.start) % len + len) % len + s.start : s.start);
  for (size_t g = 0; g < m.geosets.size() && g < 6; ++g) {
    if (Visible(m, int(g), modelTime) <= 0) continue;
    const mdx::Geoset& gs = m.geosets[g];
    const mdx::Layer& layer = m.materials[size_t(gs.materialId)].layers.back();
    const mdx::Texture& tx = m.textures[size_t(layer.textureId)];
    const tga::Image* tex = tx.replaceableId ? nullptr : Find(textures, tx.path);
    // Replaceable textures have no image to look up. Ids 1 and 2 become flat red with alpha 0,
    // which shows in the opaque and additive modes but changes no colour in modes 1 and 2.
    Colour colour = tx.replaceableId == 1 || tx.replaceableId == 2 ? Colour{1, 0, 0, 0} : Colour{1, 1, 1, 1};
    for (size_t i = 0; i + 2 < gs.indices.size(); i += 3) {
      Vert v[3];
      for (int k = 0; k < 3; ++k) {
        const auto& p = gs.vertices[gs.indices[i + k]];
        v[k] = {{at.x + p.x * scale, at.y + p.y * scale, at.z + p.z * scaleZ},
                gs.uvs[gs.indices[i + k]].u,
                gs.uvs[gs.indices[i + k]].v};
      }
      if (colourMask) {
        // A colour mask is imitated by drawing into a full copy and taking back only some
        // channels: mask 1 takes green and blue, other non-zero masks take red. Depth is taken
        // back in both cases. The copy is made per triangle, so masks suit small models only.
        Target tmp = t;
        Triangle(tmp, cam, v, tex, colour, layer.filterMode);
        for (size_t p = 0; p < t.px.size(); ++p) {
          if (colourMask == 1) {
            t.px[p].g = tmp.px[p].g;
            t.px[p].b = tmp.px[p].b;
          } else
            t.px[p].r = tmp.px[p].r;
          t.depth[p] = tmp.depth[p];
        }
      } else {
        Triangle(t, cam, v, tex, colour, layer.filterMode);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_models OUT_DIR [NOW_MS ...]\n");
    return 2;
  }
  std::map<std::string, tga::Image> textures;
  for (auto& t : content::BuildTextures()) textures[t.file] = t.image;
  // The models are picked by position below (0, 2, 3 and 4), so their order in BuildModels
  // matters.
  auto models = content::BuildModels();
  std::vector<long> moments;
  for (int i = 2; i < argc; ++i) moments.push_back(std::atol(argv[i]));
  if (moments.empty()) moments = {0};
  const tga::Image& grass = textures["Textures/Ashen_Grass.tga"];
  for (long now : moments) {
    // A 768 x 576 window on the view, magnified (3x by default).
    // PREVIEW_ZOOM, PREVIEW_X, PREVIEW_Y move the crop.
    const int zoom = std::getenv("PREVIEW_ZOOM") ? std::atoi(std::getenv("PREVIEW_ZOOM")) : 3;
    const float cx = std::getenv("PREVIEW_X") ? float(std::atof(std::getenv("PREVIEW_X"))) : 2560;
    const float cy = std::getenv("PREVIEW_Y") ? float(std::atof(std::getenv("PREVIEW_Y"))) : 2560;
    Target t(768, 576);
    Camera cam{{cx, cy, 0}, 0, t.w, t.h, float(zoom)};
    // The braces above set f to 0 in place of its default, so it needs its value before anything
    // is projected.
    cam.f = 512.0f / std::tan(15.0f * 3.14159265f / 180.0f);
    // Reseeding for each moment repeats the same ground tiles, so frames differ only in the
    // models.
    srand(7);
    for (int i = 36; i < 45; ++i)
      for (int j = 36; j < 45; ++j) {
        // The grass image is read as 8 columns by 4 rows of tiles. Of the 23 values of a, 0 to 20
        // pick column 4, 21 picks column 5 and 22 picks column 6.
        int a = rand() % 23, col = a <= 20 ? 4 : a - 16, row = rand() % 4;
        float s0 = col / 8.f, s1 = (col + 1) / 8.f, t0 = row / 4.f, t1 = (row + 1) / 4.f;
        float x0 = 64.f * i, x1 = x0 + 64, y0 = 64.f * j, y1 = y0 + 64;
        Vert q0[3] = {{{x0, y1, 0}, s0, t1}, {{x1, y1, 0}, s1, t1}, {{x1, y0, 0}, s1, t0}};
        Vert q1[3] = {{{x0, y1, 0}, s0, t1}, {{x1, y0, 0}, s1, t0}, {{x0, y0, 0}, s0, t0}};
        Triangle(t, cam, q0, &grass, {1, 1, 1, 1}, 0);
        Triangle(t, cam, q1, &grass, {1, 1, 1, 1}, 0);
      }
    // With the ground's depth wiped, models at height 0 are not lost to the equal-depth rule in
    // Triangle.
    std::fill(t.depth.begin(), t.depth.end(), 1e30f);
    // Altar at the left, zerglings (selected, one hovered) at the right.
    DrawModel(t, cam, models[0].model, textures, 1, now, {2500, 2570, 0}, 1, 1, 0);
    DrawModel(t, cam, models[3].model, textures, 0, now, {2500, 2570, 0}, 1.0f, 1, 1);
    const float facings[] = {0, 90, 200, 315};
    for (int k = 0; k < 4; ++k) {
      Vec3 at{2590.f + 28 * float(k % 2), 2540.f + 30 * float(k / 2), 0};
      // Each animal turns its own copy, so the rotations do not add up. Only the vertices turn;
      // DrawModel does not read normals or extents.
      mdx::Model m = models[2].model;
      float a = facings[k] * 3.14159265f / 180;
      for (auto& g : m.geosets)
        for (auto& v : g.vertices)
          v = {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
      // The 170 added per animal is about 57 units of model time, which keeps the four out of
      // step.
      DrawModel(t, cam, m, textures, 1, now + k * 170, at, 0.6f, 0.6f, 0);
      // The footprint shrinks with the animal, but a scaleZ of 1 leaves the circle's heights as
      // modelled.
      if (k < 2) DrawModel(t, cam, models[k == 0 ? 3 : 4].model, textures, 0, now, at, 0.6f, 1, k == 0 ? 1 : 2);
    }
    tga::Image out(t.w, t.h);
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x) {
        const Colour& c = t.px[size_t(y) * t.w + x];
        // Screen rows top first: the viewer used for the check shows the first row on top.
        out.At(x, y) = {uint8_t(std::clamp(c.r, 0.f, 1.f) * 255), uint8_t(std::clamp(c.g, 0.f, 1.f) * 255),
                        uint8_t(std::clamp(c.b, 0.f, 1.f) * 255), 255};
      }
    tga::WriteTga(std::string(argv[1]) + "/preview_" + std::to_string(now) + ".tga", out, false);
  }
  return 0;
}
