// The game's textures, painted procedurally: model skins (shade atlases, see
// Mesh.h), effects, the terrain atlas, the cursor sheet and interface art.
#include <algorithm>
#include <cmath>

#include "content/Content.h"
#include "content/Mesh.h"

namespace content {
namespace {

using tga::Image;
using tga::Rgba;

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }
Rgba Mix(Rgba a, Rgba b, float t) {
  t = Clamp01(t);
  return {Byte(a.r + (b.r - a.r) * t), Byte(a.g + (b.g - a.g) * t), Byte(a.b + (b.b - a.b) * t),
          Byte(a.a + (b.a - a.a) * t)};
}
Rgba Scale(Rgba c, float s) { return {Byte(c.r * s), Byte(c.g * s), Byte(c.b * s), c.a}; }

unsigned Hash(unsigned a, unsigned b) {
  unsigned h = a * 2654435761u ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
  h = (h ^ (h >> 15)) * 2246822519u;
  return h ^ (h >> 13);
}
float Rand01(unsigned a, unsigned b) { return float(Hash(a, b) & 0xFFFF) / 65535.0f; }

// ---------------------------------------------------------------------------
// Model skins

Image ZerglingSkin() {
  Atlas a;
  a.width = 256;
  a.height = 128;
  a.cell = 16;
  return PaintAtlas(a, 6,
                    [](int s, int x, int y) -> Rgba {
                      float n = PeriodicNoise(float(x), float(y), 14, 2, 11 + unsigned(s));
                      switch (s) {
                        case 0: return Mix({128, 68, 122}, {176, 110, 156}, n);          // hide
                        case 1: return Mix({72, 38, 68}, {128, 80, 112}, n * n * 1.6f);  // carapace
                        case 2: return Mix({170, 128, 112}, {205, 165, 140}, n);         // belly
                        case 3: return Mix({205, 190, 150}, {245, 236, 205}, n);         // claws
                        case 4: return Mix({255, 190, 30}, {255, 240, 120}, n);          // eyes
                        default: return Mix({90, 12, 24}, {140, 30, 40}, n);             // mouth
                      }
                    },
                    {4});
}

Rgba Blocks(int x, int y, int rows, float noise, Rgba stone, Rgba mortar) {
  const float h = 62.0f / float(rows);
  int row = static_cast<int>(float(y) / h);
  float w = 62.0f / 2;
  float ox = (row % 2) ? w / 2 : 0;
  float fx = std::fmod(float(x) + ox, w), fy = std::fmod(float(y), h);
  float edge = std::min({fx, w - fx, fy, h - fy});
  Rgba c = Scale(stone, 0.85f + 0.3f * noise + 0.08f * (Rand01(unsigned(row), unsigned((float(x) + ox) / w)) - 0.5f));
  return Mix(mortar, c, Smooth(0.6f, 1.8f, edge));
}

Image AltarSkin() {
  Atlas a;
  a.width = 1024;
  a.height = 512;
  a.cell = 64;
  return PaintAtlas(a, 7,
                    [](int s, int x, int y) -> Rgba {
                      float n = PeriodicNoise(float(x), float(y), 62, 3, 31 + unsigned(s));
                      switch (s) {
                        case 0: return Blocks(x, y, 4, n, {104, 98, 92}, {58, 54, 50});       // dark stone
                        case 1: return Blocks(x, y, 8, n, {176, 150, 112}, {112, 96, 76});    // sandstone bricks
                        case 2: return Blocks(x, y, 4, n, {218, 212, 198}, {168, 160, 148});  // marble flags
                        case 3: return Mix({190, 140, 40}, {255, 215, 90}, n);                // gold
                        case 4: {                                                             // roof tiles
                          float fy = std::fmod(float(y), 7.75f) / 7.75f;
                          float col = std::fmod(float(x) + ((int(float(y) / 7.75f) % 2) ? 3.875f : 0), 7.75f) / 7.75f;
                          float shade = 0.7f + 0.3f * fy - 0.25f * Smooth(0.85f, 1.0f, std::fabs(col * 2 - 1));
                          return Scale(Mix({40, 64, 130}, {70, 104, 180}, n), shade);
                        }
                        case 5: {  // door planks
                          float plank = std::fmod(float(x), 7.75f);
                          return Scale(Mix({70, 42, 24}, {110, 70, 40}, n), plank < 1.2f ? 0.5f : 1.0f);
                        }
                        default: return Mix({255, 110, 20}, {255, 200, 80}, n);  // embers
                      }
                    },
                    {6});
}

Image CrateSkin() {
  Atlas a;
  a.width = 256;
  a.height = 64;
  a.cell = 16;
  return PaintAtlas(a, 3, [](int s, int x, int y) -> Rgba {
    float n = PeriodicNoise(float(x), float(y), 14, 2, 51 + unsigned(s));
    if (s == 0) return Scale(Mix({150, 105, 60}, {185, 140, 85}, n), (y % 7) == 0 ? 0.6f : 1.0f);
    if (s == 1) return Mix({90, 60, 34}, {120, 82, 48}, n);
    return Mix({110, 110, 115}, {160, 160, 168}, n);
  });
}

Image FlagSkin() {
  Atlas a;
  a.width = 256;
  a.height = 64;
  a.cell = 16;
  return PaintAtlas(a, 2, [](int s, int x, int y) -> Rgba {
    float n = PeriodicNoise(float(x), float(y), 14, 2, 71 + unsigned(s));
    return s == 0 ? Mix({110, 74, 40}, {150, 104, 60}, n) : Mix({200, 150, 40}, {255, 215, 90}, n);
  });
}

// Four flame shapes side by side, base at t = 0; black is transparent under
// additive blending.
Image FlameTexture() {
  Image img(256, 128, {0, 0, 0, 255});
  for (int shape = 0; shape < 4; ++shape)
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 64; ++x) {
        float v = (float(y) + 0.5f) / 128, u = (float(x) + 0.5f) / 64;
        float wobble = 0.08f * std::sin(v * 9 + float(shape) * 1.7f) * v;
        float width = 0.44f * std::pow(std::sin(kPi * std::pow(v * 0.92f + 0.08f, 0.6f)), 1.2f) * (1 - v * 0.55f);
        float d = std::fabs(u - 0.5f - wobble) / std::max(width, 1e-3f);
        float n = PeriodicNoise(float(x + shape * 64), float(y) * 0.5f, 64, 3, 91 + unsigned(shape));
        float i = Clamp01((1 - d) * 1.6f) * Clamp01(1.15f - v) * (0.75f + 0.5f * n);
        float core = Clamp01((1 - d * 1.8f) * 1.5f) * Clamp01(1 - v * 1.6f);
        img.At(shape * 64 + x, y) = {Byte(255 * Clamp01(i * 1.5f)), Byte(255 * Clamp01(i * i * 1.1f + core * 0.5f)),
                                     Byte(255 * Clamp01(core * 0.6f * i)), 255};
      }
  return img;
}

Image GlowTexture() {
  Image img(64, 64, {0, 0, 0, 255});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (float(x) + 0.5f - 32) / 32, dy = (float(y) + 0.5f - 32) / 32;
      float i = std::pow(Clamp01(1 - std::sqrt(dx * dx + dy * dy)), 2.0f);
      img.At(x, y) = {Byte(150 * i), Byte(75 * i), Byte(20 * i), 255};
    }
  return img;
}

Image ShadowTexture() {
  Image img(64, 64, {0, 0, 0, 0});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (float(x) + 0.5f - 32) / 32, dy = (float(y) + 0.5f - 32) / 32;
      float r2 = dx * dx + dy * dy;
      img.At(x, y).a = Byte(140 * std::pow(Clamp01(1 - r2), 1.5f));
    }
  return img;
}

// u runs along the ring (the texture repeats around it), v across it.
Image RingTexture(bool light) {
  Image img(64, 32, {255, 255, 255, 0});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      float across = std::fabs((float(y) + 0.5f) / 16 - 1);  // 0 mid-ring, 1 at its edges
      float a = 1 - Smooth(0.45f, 1.0f, across);
      if (light) {
        float along = (float(x) + 0.5f) / 64;
        a *= 0.8f * (1 - Smooth(0.0f, 0.08f, std::fabs(along - 0.35f) - 0.27f));  // dashes
      }
      img.At(x, y).a = Byte(255 * a);
    }
  return img;
}

Image Solid(Rgba c) { return Image(8, 8, c); }

// ---------------------------------------------------------------------------
// Value noise in -0.5..0.5, periodic over `period` texels with `lattice`
// points per period, its lattice shifted off the texel grid by `shift` so no
// row or column is special (a lattice line has more contrast than the rest).
float LatticeNoise(float x, float y, int period, int lattice, float shift, unsigned seed) {
  float fx = (x + shift) * float(lattice) / float(period), fy = (y + shift * 0.7f) * float(lattice) / float(period);
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto H = [&](int a, int b) {
    return Rand01(unsigned((a % lattice + lattice) % lattice) + seed * 131u,
                  unsigned((b % lattice + lattice) % lattice) + seed);
  };
  float v0 = H(ix, iy) + (H(ix + 1, iy) - H(ix, iy)) * tx;
  float v1 = H(ix, iy + 1) + (H(ix + 1, iy + 1) - H(ix, iy + 1)) * tx;
  return v0 + (v1 - v0) * ty - 0.5f;
}

// Terrain atlas: 8 x 4 cells of 64 texels, one per world unit of a 64-unit
// tile, so the game (which samples without mipmaps) never shrinks it much.
// The grass itself is one field periodic over a cell, the same in every
// cell, made only of features a few texels wide (lattices of unrelated
// sizes, so no grid shows); what differs between cells (soft patches,
// flowers, pebbles, earth) fades out before the border. So any cell sits
// seamlessly beside any other, and beside itself under texture repeat.

Image GrassAtlas() {
  const int cellSize = 64;
  Image img(8 * cellSize, 4 * cellSize);
  const Rgba dark{52, 78, 34}, mid{84, 112, 50}, light{128, 148, 74};
  for (int cy = 0; cy < 4; ++cy)
    for (int cx = 0; cx < 8; ++cx) {
      unsigned cellSeed = unsigned(cy * 8 + cx) * 7919u + 5u;
      for (int y = 0; y < cellSize; ++y)
        for (int x = 0; x < cellSize; ++x) {
          float fx = float(x), fy = float(y);
          float edge = float(std::min({x, cellSize - 1 - x, y, cellSize - 1 - y}));
          float g = 0.1f * LatticeNoise(fx, fy, cellSize, 11, 0.37f, 1) +
                    0.4f * LatticeNoise(fx, fy, cellSize, 19, 0.61f, 2) +
                    0.45f * LatticeNoise(fx, fy, cellSize, 29, 0.23f, 3) +
                    0.4f * LatticeNoise(fx, fy, cellSize, 43, 0.79f, 4);
          float inner = Smooth(4, 24, edge);
          g += inner * (0.25f * LatticeNoise(fx, fy, cellSize, 3, 0.5f, 10 + cellSeed) +
                        0.15f * LatticeNoise(fx, fy, cellSize, 5, 0.3f, 20 + cellSeed));
          Rgba col = g < 0 ? Mix(dark, mid, 1 + g * 2.0f) : Mix(mid, light, g * 2.0f);
          inner = Smooth(8, 15, edge);
          if (inner > 0) {
            if (cx == 5 || cx == 0) {  // flowers
              unsigned h = Hash(unsigned(x / 4) + cellSeed, unsigned(y / 4));
              if ((h & 15) == 0) {
                float px = float((x / 4) * 4 + 1 + int((h >> 8) % 2)), py = float((y / 4) * 4 + 1 + int((h >> 12) % 2));
                float d = std::hypot(fx - px, fy - py);
                Rgba petal = (h >> 16) & 1 ? Rgba{240, 230, 120, 255} : Rgba{236, 236, 240, 255};
                col = Mix(col, petal, inner * (1 - Smooth(0.5f, 1.0f, d)));
              }
            } else if (cx == 6 || cx == 1) {  // pebbles and bare earth
              float earth = PeriodicNoise(fx, fy, cellSize, 2, 300 + cellSeed);
              col = Mix(col, {116, 98, 70, 255}, inner * Smooth(0.58f, 0.72f, earth) * 0.8f);
              unsigned h = Hash(unsigned(x / 6) + cellSeed * 3, unsigned(y / 6));
              if ((h & 7) == 0) {
                float px = float((x / 6) * 6 + 2 + int((h >> 8) % 2)), py = float((y / 6) * 6 + 2 + int((h >> 12) % 2));
                float d = std::hypot((fx - px) * 0.8f, fy - py);
                float lit = Clamp01(0.6f + 0.4f * (fy - py) - 0.15f * (fx - px));
                col = Mix(col, Scale({150, 146, 138, 255}, 0.6f + 0.5f * lit), inner * (1 - Smooth(0.9f, 1.6f, d)));
              }
            } else if (cx == 2 || cx == 3 || cx == 7) {  // drier grass
              col = Mix(col, {128, 120, 70, 255}, inner * 0.35f * PeriodicNoise(fx, fy, cellSize, 2, 400 + cellSeed));
            }
          }
          col.a = 255;
          img.At(cx * cellSize + x, cy * cellSize + y) = col;
        }
    }
  return img;
}

// ---------------------------------------------------------------------------
// Cursor sheet: 8 x 4 cells of 32 x 32. The cursor quad puts the cell's
// t0 edge at the top of the screen, so cell pixel (sx, sy), sy counted from
// the top of the drawn sprite, is texel row (3 - k / 8) * 32 + sy.

struct Pt {
  float x, y;
};

// Signed distance to a polygon's outline: negative inside.
float PolyDistance(const std::vector<Pt>& poly, float x, float y) {
  float best = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    Pt a = poly[j], b = poly[i];
    float ex = b.x - a.x, ey = b.y - a.y;
    float t = Clamp01(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey));
    best = std::min(best, std::hypot(x - a.x - t * ex, y - a.y - t * ey));
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * ex) inside = !inside;
  }
  return inside ? -best : best;
}

// Fill with a dark outline, anti-aliased; d is the signed distance of the pixel.
Rgba Outlined(float d, Rgba fill) {
  const Rgba outline{16, 14, 12, 255};
  Rgba c = Mix(fill, outline, Smooth(-1.8f, -1.0f, d));
  c.a = Byte(255 * (1 - Smooth(0.0f, 1.0f, d)));
  return c;
}

void PaintCell(Image& sheet, int k, const std::function<Rgba(float, float)>& f) {
  for (int sy = 0; sy < 32; ++sy)
    for (int sx = 0; sx < 32; ++sx) {
      Rgba c = f(float(sx) + 0.5f, float(sy) + 0.5f);
      if (c.a == 0) continue;
      sheet.At((k % 8) * 32 + sx, (3 - k / 8) * 32 + sy) = c;
    }
}

// Distance to a ring of radius r around (16, 16), restricted to arcs when
// gaps is set: the ring shows only where the angle (plus spin) lies within
// the first half of each quarter.
float RingDistance(float x, float y, float r, float halfWidth, float spin, bool gaps) {
  float dx = x - 16, dy = y - 16;
  float d = std::fabs(std::hypot(dx, dy) - r) - halfWidth;
  if (gaps) {
    float a = std::atan2(dy, dx) + spin;
    float q = std::fmod(a / (kPi / 2) + 64, 1.0f);
    float arc = std::fabs(q - 0.5f) * (kPi / 2) * r - 0.3f * (kPi / 2) * r;  // outside the arc: positive
    d = std::max(d, arc);
  }
  return d;
}

Image CursorSheet() {
  Image sheet(256, 128, {0, 0, 0, 0});
  // Cell 3: the pointer, tip at the top-left corner.
  const std::vector<Pt> arrow = {{1, 1}, {1, 23}, {6.5f, 17.5f}, {11, 27}, {15, 25.2f}, {10.6f, 16}, {18, 16}};
  PaintCell(sheet, 3, [&](float x, float y) {
    float d = PolyDistance(arrow, x, y);
    if (d > 1) return Rgba{0, 0, 0, 0};
    Rgba fill = Mix({255, 255, 255, 255}, {190, 196, 206, 255}, (x + y) / 34);
    return Outlined(d, fill);
  });
  // Cell 1: the target (tinted green by the drawing), centred.
  PaintCell(sheet, 1, [&](float x, float y) {
    float ring = RingDistance(x, y, 10, 1.2f, 0, false);
    float cross = std::min(std::max(std::fabs(x - 16) - 1.0f, std::fabs(std::fabs(y - 16) - 8) - 5.0f),
                           std::max(std::fabs(y - 16) - 1.0f, std::fabs(std::fabs(x - 16) - 8) - 5.0f));
    float d = std::min(ring, cross) - 0.2f;
    if (d > 1) return Rgba{0, 0, 0, 0};
    return Outlined(d - 1.3f, {245, 255, 245, 255});
  });
  // Cells 8-15: targeting animation, four arcs turning an eighth of a quarter per frame.
  for (int f = 0; f < 8; ++f)
    PaintCell(sheet, 8 + f, [&](float x, float y) {
      float spin = float(f) * (kPi / 2) / 8;
      float d = std::min(RingDistance(x, y, 11, 1.4f, spin, true), std::hypot(x - 16, y - 16) - 2.0f);
      if (d > 1) return Rgba{0, 0, 0, 0};
      return Outlined(d - 1.2f, {255, 255, 255, 255});
    });
  // Cells 5-7: scroll arrow pointing to +x, tip at (32, 16), the point the
  // drawing rotates about; a bright band runs toward the tip.
  const std::vector<Pt> scroll = {{31.6f, 16}, {18, 3.5f},  {18, 10.5f}, {3, 10.5f},
                                  {3, 21.5f},  {18, 21.5f}, {18, 28.5f}};
  for (int f = 0; f < 3; ++f)
    PaintCell(sheet, 5 + f, [&](float x, float y) {
      float d = PolyDistance(scroll, x, y);
      if (d > 1) return Rgba{0, 0, 0, 0};
      float band = 1 - Smooth(0, 5, std::fabs(x - (9 + 8 * float(f))));
      Rgba fill = Mix({226, 178, 46, 255}, {255, 246, 170, 255}, band);
      return Outlined(d, fill);
    });
  return sheet;
}

// ---------------------------------------------------------------------------
// Interface art.

Image Panel() {
  Image img(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      float edge = float(std::min({x, 255 - x, y, 127 - y}));
      float n = PeriodicNoise(float(x), float(y), 64, 3, 501);
      Rgba c = Mix({26, 26, 34, 255}, {44, 42, 54, 255}, n);
      c.a = 225;
      if (edge < 4)
        c = Mix({150, 112, 40, 255}, {236, 196, 96, 255}, edge < 1 || edge > 2.5f ? 0.2f : 1.0f);
      else if (edge < 6)
        c = Scale(c, 0.55f);
      img.At(x, y) = c;
    }
  return img;
}

Image ChatBox() {
  Image img(256, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      float edge = float(std::min({x, 255 - x, y, 63 - y}));
      Rgba c{8, 8, 12, 150};
      if (edge < 2) c = {170, 170, 180, 200};
      img.At(x, y) = c;
    }
  return img;
}

// One segment of a unit panel bar: a vertical gradient with a dark rim, so
// neighbouring segments read as ticks.
Image BarSegment(Rgba top, Rgba bottom) {
  Image img(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      Rgba c = Mix(top, bottom, float(y) / 15);
      if (x == 0 || x == 15 || y == 0 || y == 15) c = Scale(c, 0.45f);
      img.At(x, y) = c;
    }
  return img;
}

}  // namespace

std::vector<NamedImage> BuildTextures() {
  return {
      {"Textures/Zergling.tga", ZerglingSkin(), false},
      {"Textures/Shadow.tga", ShadowTexture(), true},
      {"Textures/AltarOfKings.tga", AltarSkin(), false},
      {"Textures/Flame.tga", FlameTexture(), false},
      {"Textures/Glow.tga", GlowTexture(), false},
      {"Textures/Crate.tga", CrateSkin(), false},
      {"Textures/Flag.tga", FlagSkin(), false},
      {"Textures/SelectionCircle.tga", RingTexture(false), true},
      {"Textures/SelectionCircleLight.tga", RingTexture(true), true},
      {"Textures/TeamColor/TeamColor00.tga", Solid({255, 3, 3, 255}), false},
      {"Textures/Blank.tga", Solid({255, 255, 255, 255}), false},
      {"Textures/Ashen_Grass.tga", GrassAtlas(), false},
      {"Textures/Cursor/HumanCursor.tga", CursorSheet(), true},
      {"Textures/Interface/Panel.tga", Panel(), true},
      {"Textures/Interface/ChatBox.tga", ChatBox(), true},
      {"Textures/Interface/BarHP.tga", BarSegment({120, 230, 110, 255}, {30, 120, 30, 255}), true},
      {"Textures/Interface/BarMP.tga", BarSegment({120, 160, 255, 255}, {30, 50, 160, 255}), true},
      {"Textures/Interface/BarEmpty.tga", BarSegment({40, 40, 46, 200}, {20, 20, 24, 200}), true},
      {"Textures/Interface/Shade.tga", Image(8, 8, {0, 0, 0, 120}), true},
  };
}

}  // namespace content
