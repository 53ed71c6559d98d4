// A small modelling kit for the game's models: convex polygons built from
// primitives, and the bake that turns them into an MDX geoset.
//
// The engine draws models unlit, so shading is baked into the texture: a skin
// is an atlas of rows (one per surface kind) and 16 columns (brightness
// levels). Each polygon picks the column of its brightness under a fixed light
// and maps its texture by a planar projection, clipped into squares of one
// pattern period so the pattern runs on across neighbouring polygons.
#pragma once
#include <functional>
#include <vector>

#include "mdx/MdxWriter.h"
#include "tga/TgaWriter.h"

namespace content {

using mdx::Vec3;

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 a);

// Counter-clockwise seen from outside.
struct Poly {
  std::vector<Vec3> pts;
  int surface = 0;  // row of the skin atlas
};

struct Mesh {
  std::vector<Poly> polys;
  void Add(std::vector<Vec3> pts, int surface) { polys.push_back({std::move(pts), surface}); }
  void Append(const Mesh& other) { polys.insert(polys.end(), other.polys.begin(), other.polys.end()); }
  size_t Triangles() const;
};

// Rotation (degrees) about z, then y, then x; then a translation.
struct Xform {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;
  static Xform Translate(Vec3 t);
  static Xform RotateZ(float degrees);
  static Xform RotateY(float degrees);
  static Xform RotateX(float degrees);
  static Xform Scale(Vec3 s);
  Vec3 Apply(Vec3 p) const;
  Xform Then(const Xform& next) const;  // this first, then next
};
Mesh Transformed(const Mesh& mesh, const Xform& x);

Mesh Box(Vec3 min, Vec3 max, int surface);
// Ellipsoid of segs around z and rings from pole to pole.
Mesh Ellipsoid(Vec3 centre, Vec3 radii, int segs, int rings, int surface);
// Frustum of a cone along +z from z0 to z1; r1 = 0 makes a cone. Caps included.
Mesh Cylinder(Vec3 base, float r0, float r1, float height, int segs, int surface);
// A tube through the points with a radius per point (the last may be 0 for a
// point); the ends are capped.
Mesh Tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int segs, int surface);
// Pyramid-like roof: a rectangle at z0 rising to a ridge rectangle at z1.
Mesh Frustum(Vec3 min0, Vec3 max0, float z1, float ridgeX, float ridgeY, int surface);

// How a skin atlas is laid out.
struct Atlas {
  int width = 256, height = 128;  // texels
  int cell = 16;                  // cell stride in texels; the pattern uses cell - 2, one gutter texel each side
  float period = 8;               // world units covered by one pattern period
  Vec3 light = Normalize({0.35f, -0.45f, 1.0f});
  float ambient = 0.38f;
};
constexpr int kShadeLevels = 16;

// Brightness level 0..15 of a surface facing n.
int ShadeLevel(const Atlas& atlas, Vec3 n);

// Bakes the mesh into a geoset (vertices, normals, uvs, triangles); one
// vertex set per polygon so each keeps its own shade.
mdx::Geoset Bake(const Mesh& mesh, const Atlas& atlas, bool clipToPeriod);

// A geoset whose texture coordinates all sit at one point (for untextured
// layers such as the team colour).
mdx::Geoset BakeFlat(const Mesh& mesh, mdx::Vec2 uv);

// Paints the atlas: pattern(surface, x, y) gives the unshaded colour of the
// pattern texel (x, y in 0..cell-3, periodic), which is scaled by each
// level's brightness. Surfaces listed in glowing keep full brightness.
tga::Image PaintAtlas(const Atlas& atlas, int surfaces,
                      const std::function<tga::Rgba(int surface, int x, int y)>& pattern,
                      const std::vector<int>& glowing = {});

// Tileable value noise in 0..1 with the given period in texels.
float PeriodicNoise(float x, float y, int period, int octaves, unsigned seed);

}  // namespace content
