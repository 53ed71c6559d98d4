// The modelling kit's bake: each triangle maps inside one atlas cell (so
// linear filtering never reads a neighbouring shade or surface), brighter
// cells for faces turned to the light, patterns that continue across pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "content/Mesh.h"

namespace {

using content::Atlas;
using content::operator-;

struct CellOf {
  int level, surface;
};

// The cell a triangle's texture coordinates fall in; fails the test when they
// leave the cell's inner area (one gutter texel on each side).
CellOf TriangleCell(const mdx::Geoset& g, size_t t, const Atlas& a) {
  int level = -1, surface = -1;
  for (int k = 0; k < 3; ++k) {
    const mdx::Vec2& uv = g.uvs[g.indices[t * 3 + k]];
    float x = uv.u * float(a.width), y = uv.v * float(a.height);
    int l = int(std::floor(x / float(a.cell))), s = int(std::floor(y / float(a.cell)));
    if (k == 0) {
      level = l;
      surface = s;
    }
    EXPECT_EQ(l, level);
    EXPECT_EQ(s, surface);
    EXPECT_GE(x - float(l * a.cell), 1 - 1e-3f);
    EXPECT_LE(x - float(l * a.cell), float(a.cell) - 1 + 1e-3f);
    EXPECT_GE(y - float(s * a.cell), 1 - 1e-3f);
    EXPECT_LE(y - float(s * a.cell), float(a.cell) - 1 + 1e-3f);
  }
  return {level, surface};
}

TEST(Mesh, EveryTriangleStaysInsideOneCell) {
  Atlas a;  // 256 x 128, cells of 16, period 8
  struct Case {
    const char* what;
    content::Mesh mesh;
    bool clip;
  };
  const Case cases[] = {
      {"box clipped to the period", content::Box({-13, -5, 0}, {11, 20, 17}, 2), true},
      {"box squeezed into one cell", content::Box({-13, -5, 0}, {11, 20, 17}, 2), false},
      {"ellipsoid", content::Ellipsoid({3, 1, 8}, {9, 5, 4}, 8, 5, 1), false},
      {"tube to a point", content::Tube({{0, 0, 0}, {4, 1, 6}, {9, 0, 7}}, {2, 1.2f, 0}, 5, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mdx::Geoset g = content::Bake(c.mesh, a, c.clip);
    ASSERT_FALSE(g.indices.empty());
    EXPECT_EQ(g.uvs.size(), g.vertices.size());
    for (size_t t = 0; t < g.indices.size() / 3; ++t) {
      CellOf cell = TriangleCell(g, t, a);
      EXPECT_EQ(cell.surface, c.mesh.polys[0].surface);
    }
  }
}

TEST(Mesh, ClippingKeepsTheSurfaceAndFollowsThePeriod) {
  Atlas a;
  a.period = 8;
  // A 24 x 16 top face covers 3 x 2 periods: six pieces, area unchanged.
  content::Mesh top;
  top.Add({{0, 0, 5}, {24, 0, 5}, {24, 16, 5}, {0, 16, 5}}, 0);
  mdx::Geoset g = content::Bake(top, a, true);
  EXPECT_EQ(g.indices.size() / 3, 12u);
  double area = 0;
  for (size_t t = 0; t < g.indices.size(); t += 3) {
    content::Vec3 p = g.vertices[g.indices[t]], q = g.vertices[g.indices[t + 1]], r = g.vertices[g.indices[t + 2]];
    area += 0.5 * std::fabs(double(content::Cross(q - p, r - p).z));
  }
  EXPECT_NEAR(area, 24.0 * 16.0, 1e-3);
  // Each vertex's place in its period matches its place in the cell, so the
  // pattern runs on from piece to piece.
  const float inner = float(a.cell - 2);
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    float inPeriod = std::fmod(g.vertices[i].x, a.period) / a.period;
    float inCell = (g.uvs[i].u * float(a.width) - 1) / inner;
    inCell -= std::floor(inCell + 1e-4f);  // the cell's column
    if (inPeriod < 1e-4f) continue;        // on a period line: either edge
    EXPECT_NEAR(inCell, inPeriod, 1e-3f) << i;
  }
}

TEST(Mesh, FacesTurnedToTheLightAreBrighter) {
  Atlas a;
  mdx::Geoset g = content::Bake(content::Box({0, 0, 0}, {4, 4, 4}, 0), a, false);
  // Box faces in order: top, bottom, -y, +y, -x, +x; two triangles each.
  auto level = [&](int face) { return TriangleCell(g, size_t(face) * 2, a).level; };
  EXPECT_EQ(level(0), content::ShadeLevel(a, {0, 0, 1}));
  EXPECT_GT(level(0), level(2));
  EXPECT_GT(level(0), level(5));
  EXPECT_LT(level(1), level(0));
  EXPECT_EQ(level(1), content::ShadeLevel(a, {0, 0, -1}));  // ambient only
  EXPECT_GT(level(1), 0);
}

TEST(Mesh, PaintedCellsRepeatThePatternIntoTheirGutters) {
  Atlas a;
  tga::Image img = content::PaintAtlas(a, 2, [](int s, int x, int y) {
    return tga::Rgba{uint8_t(16 * x), uint8_t(16 * y), uint8_t(100 * s), 255};
  });
  const int inner = a.cell - 2;
  // Gutter texel 0 repeats the pattern's last column, the last gutter its first.
  EXPECT_EQ(img.At(15 * a.cell, a.cell + 5).r, img.At(15 * a.cell + inner, a.cell + 5).r);
  EXPECT_EQ(img.At(15 * a.cell + a.cell - 1, 5).r, img.At(15 * a.cell + 1, 5).r);
  // Full brightness in the last level, darkness in level 0.
  EXPECT_EQ(img.At(15 * a.cell + 2, a.cell + 1).b, 100);
  EXPECT_EQ(img.At(2, a.cell + 1).b, 0);
}

}  // namespace
