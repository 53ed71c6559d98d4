/*
 * Builds solids out of flat polygons, moves them with affine transforms and turns them into
 * indexed triangles whose texture coordinates point into a shaded atlas. The primitives send their
 * faces through AddPoly, so collapsed corners and faces are gone before baking. Bake and
 * PaintAtlas never call each other, yet must be given the same Atlas: one chooses a cell by
 * surface row and brightness column, the other fills it, and both leave a one-texel border.
 */
#include "content/Mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector gives +z instead of dividing by zero; Tube falls back on this when path points
// coincide.
Vec3 Normalize(Vec3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1.0f / l) : Vec3{0, 0, 1};
}

namespace {

constexpr float kPi = 3.14159265358979f;

// The tolerance matters at an ellipsoid's poles, where the sine of a rounded pi is tiny but not
// zero, so equal corners differ slightly.
bool Same(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Drops repeated corners (cones and poles produce them).
std::vector<Vec3> Clean(std::vector<Vec3> pts) {
  std::vector<Vec3> out;
  // This pass compares neighbours only; the loop after it closes the seam between the last and
  // first corner.
  for (const Vec3& p : pts)
    if (out.empty() || !Same(out.back(), p)) out.push_back(p);
  while (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
  return out;
}

// Newell's normal, robust for slightly non-planar polygons.
Vec3 PolyNormal(const std::vector<Vec3>& pts) {
  // The sum is left unnormalized: its length is twice the polygon's area, so a counter-clockwise
  // unit square in xy gives (0, 0, 2). Bake and BakeFlat use that length to detect faces without
  // area.
  Vec3 n;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec3& a = pts[i];
    const Vec3& b = pts[(i + 1) % pts.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

void AddPoly(Mesh& m, std::vector<Vec3> pts, int surface) {
  pts = Clean(std::move(pts));
  if (pts.size() >= 3) m.Add(std::move(pts), surface);
}

struct Corner {
  Vec3 p;
  float s, t;  // pattern coordinates, in periods
};

// Keeps the part of the polygon where sign * (coord - bound) >= 0.
std::vector<Corner> ClipHalf(const std::vector<Corner>& in, bool onS, float bound, float sign) {
  std::vector<Corner> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Corner& a = in[i];
    const Corner& b = in[(i + 1) % in.size()];
    // Signed distances, positive on the kept side. An edge whose ends differ in sign adds its
    // crossing point: da = 0.5 and db = -1.5 give k = 0.25. The differing signs also keep da - db
    // from being zero.
    float da = sign * ((onS ? a.s : a.t) - bound);
    float db = sign * ((onS ? b.s : b.t) - bound);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      float k = da / (da - db);
      out.push_back({a.p + (b.p - a.p) * k, a.s + (b.s - a.s) * k, a.t + (b.t - a.t) * k});
    }
  }
  return out;
}

// Repeatable for equal inputs, as unsigned arithmetic wraps by definition. The low 24 bits fit a
// float exactly and give 0 to 1, both ends included.
float Hash(int x, int y, unsigned seed) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / float(0xFFFFFF);
}

}  // namespace

size_t Mesh::Triangles() const {
  size_t n = 0;
  // Counts a fan of n - 2 triangles per polygon. The subtraction is unsigned, so polygons added
  // directly through Mesh::Add need at least two corners too.
  for (const Poly& p : polys) n += p.pts.size() - 2;
  return n;
}

Xform Xform::Translate(Vec3 t) {
  Xform x;
  x.t = t;
  return x;
}
Xform Xform::RotateZ(float d) {
  Xform x;
  float c = std::cos(d * kPi / 180), s = std::sin(d * kPi / 180);
  x.m[0][0] = c;
  x.m[0][1] = -s;
  x.m[1][0] = s;
  x.m[1][1] = c;
  return x;
}
Xform Xform::RotateY(float d) {
  Xform x;
  float c = std::cos(d * kPi / 180), s = std::sin(d * kPi / 180);
  x.m[0][0] = c;
  x.m[0][2] = s;
  x.m[2][0] = -s;
  x.m[2][2] = c;
  return x;
}
Xform Xform::RotateX(float d) {
  Xform x;
  float c = std::cos(d * kPi / 180), s = std::sin(d * kPi / 180);
  x.m[1][1] = c;
  x.m[1][2] = -s;
  x.m[2][1] = s;
  x.m[2][2] = c;
  return x;
}
// An odd number of negative factors mirrors the mesh and reverses its winding, which would turn
// the baked normals inward.
Xform Xform::Scale(Vec3 s) {
  Xform x;
  x.m[0][0] = s.x;
  x.m[1][1] = s.y;
  x.m[2][2] = s.z;
  return x;
}
Vec3 Xform::Apply(Vec3 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
}
// The next matrix multiplies from the left, and the old translation passes through it too.
// Translate({1, 0, 0}).Then(RotateZ(90)) takes the origin to (0, 1, 0); the opposite order leaves
// it at (1, 0, 0).
Xform Xform::Then(const Xform& n) const {
  Xform r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = n.m[i][0] * m[0][j] + n.m[i][1] * m[1][j] + n.m[i][2] * m[2][j];
  r.t = n.Apply(t);
  return r;
}

Mesh Transformed(const Mesh& mesh, const Xform& x) {
  Mesh out = mesh;
  for (Poly& p : out.polys)
    for (Vec3& v : p.pts) v = x.Apply(v);
  return out;
}

// Corner a must be the smaller on each axis; swapping a single axis turns the faces inside out.
Mesh Box(Vec3 a, Vec3 b, int s) {
  Mesh m;
  AddPoly(m, {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}, s);  // top
  AddPoly(m, {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}}, s);  // bottom
  AddPoly(m, {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}, s);  // -y
  AddPoly(m, {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}}, s);  // +y
  AddPoly(m, {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}}, s);  // -x
  AddPoly(m, {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}}, s);  // +x
  return m;
}

Mesh Ellipsoid(Vec3 c, Vec3 r, int segs, int rings, int s) {
  Mesh m;
  auto P = [&](int i, int j) {
    // Row 0 is the +z pole. The modulo makes the last column reuse the first angle exactly, so the
    // seam closes; quads touching a pole shrink to triangles in AddPoly.
    float th = kPi * float(i) / float(rings), ph = 2 * kPi * float(j % segs) / float(segs);
    return Vec3{c.x + r.x * std::sin(th) * std::cos(ph), c.y + r.y * std::sin(th) * std::sin(ph),
                c.z + r.z * std::cos(th)};
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segs; ++j) AddPoly(m, {P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j + 1)}, s);
  return m;
}

Mesh Cylinder(Vec3 base, float r0, float r1, float h, int segs, int s) {
  Mesh m;
  auto R = [&](int j, float r, float z) {
    float ph = 2 * kPi * float(j % segs) / float(segs);
    return Vec3{base.x + r * std::cos(ph), base.y + r * std::sin(ph), base.z + z};
  };
  for (int j = 0; j < segs; ++j) AddPoly(m, {R(j, r0, 0), R(j + 1, r0, 0), R(j + 1, r1, h), R(j, r1, h)}, s);
  std::vector<Vec3> bottom, top;
  // Listed backwards so that the bottom cap faces down. A zero radius needs no cap, since the side
  // quads already meet in a point.
  for (int j = segs - 1; j >= 0; --j) bottom.push_back(R(j, r0, 0));
  for (int j = 0; j < segs; ++j) top.push_back(R(j, r1, h));
  if (r0 > 0) AddPoly(m, bottom, s);
  if (r1 > 0) AddPoly(m, top, s);
  return m;
}

Mesh Tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int segs, int s) {
  Mesh m;
  size_t n = path.size();
  if (n < 2 || radii.size() != n) throw std::invalid_argument("tube needs two or more points and one radius each");
  std::vector<std::vector<Vec3>> rings(n);
  Vec3 u;
  for (size_t k = 0; k < n; ++k) {
    // The direction runs from the previous point to the next, so a ring at a bend tilts halfway;
    // at the ends the clamped indices use the single adjoining segment.
    Vec3 d = Normalize(path[std::min(k + 1, n - 1)] - path[k == 0 ? 0 : k - 1]);
    if (k == 0) {
      // A nearly vertical path would make the cross product with z almost vanish, so x serves as
      // the reference there.
      Vec3 ref = std::fabs(d.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
      u = Normalize(Cross(d, ref));
    } else {
      u = Normalize(u - d * Dot(u, d));  // carried along, so the rings do not twist
    }
    Vec3 v = Cross(d, u);
    for (int j = 0; j < segs; ++j) {
      float ph = 2 * kPi * float(j) / float(segs);
      rings[k].push_back(path[k] + (u * std::cos(ph) + v * std::sin(ph)) * radii[k]);
    }
  }
  for (size_t k = 0; k + 1 < n; ++k)
    for (int j = 0; j < segs; ++j)
      AddPoly(m, {rings[k][j], rings[k][(j + 1) % segs], rings[k + 1][(j + 1) % segs], rings[k + 1][j]}, s);
  // Rings run counter-clockwise about the path direction, so the first one is reversed to face
  // backwards.
  if (radii.front() > 0) AddPoly(m, std::vector<Vec3>(rings.front().rbegin(), rings.front().rend()), s);
  if (radii.back() > 0) AddPoly(m, rings.back(), s);
  return m;
}

// The ridge values are half extents around the centre, and b.z is ignored. With ry = 0 the top
// face collapses to two points and is dropped, leaving a gable roof.
Mesh Frustum(Vec3 a, Vec3 b, float z1, float rx, float ry, int s) {
  Mesh m;
  float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, z0 = a.z;
  Vec3 b0{a.x, a.y, z0}, b1{b.x, a.y, z0}, b2{b.x, b.y, z0}, b3{a.x, b.y, z0};
  Vec3 t0{cx - rx, cy - ry, z1}, t1{cx + rx, cy - ry, z1}, t2{cx + rx, cy + ry, z1}, t3{cx - rx, cy + ry, z1};
  AddPoly(m, {b0, b1, t1, t0}, s);
  AddPoly(m, {b1, b2, t2, t1}, s);
  AddPoly(m, {b2, b3, t3, t2}, s);
  AddPoly(m, {b3, b0, t0, t3}, s);
  AddPoly(m, {t0, t1, t2, t3}, s);
  AddPoly(m, {b0, b3, b2, b1}, s);
  return m;
}

// Needs a light of unit length. A face turned away still gets the ambient share: 0.38 * 15 = 5.7,
// hence level 6 with the default atlas.
int ShadeLevel(const Atlas& atlas, Vec3 n) {
  float d = std::max(0.0f, Dot(Normalize(n), atlas.light));
  float shade = atlas.ambient + (1 - atlas.ambient) * d;
  return std::clamp(static_cast<int>(std::lround(shade * (kShadeLevels - 1))), 0, kShadeLevels - 1);
}

mdx::Geoset Bake(const Mesh& mesh, const Atlas& atlas, bool clipToPeriod) {
  mdx::Geoset g;
  const float inner = float(atlas.cell - 2);
  for (const Poly& poly : mesh.polys) {
    Vec3 n = PolyNormal(poly.pts);
    if (Dot(n, n) < 1e-12f) continue;
    n = Normalize(n);
    int level = ShadeLevel(atlas, n);
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Projects along the largest component of the normal, which limits stretching of the pattern
    // to a factor of about 1.73.
    auto project = [&](Vec3 p) -> std::pair<float, float> {
      if (az >= ax && az >= ay) return {p.x / atlas.period, p.y / atlas.period};
      if (ax >= ay) return {p.y / atlas.period, p.z / atlas.period};
      return {p.x / atlas.period, p.z / atlas.period};
    };
    std::vector<Corner> corners;
    for (const Vec3& p : poly.pts) {
      auto [s, t] = project(p);
      corners.push_back({p, s, t});
    }
    std::vector<std::pair<std::vector<Corner>, std::pair<float, float>>> pieces;  // piece, its period origin
    float smin = 1e30f, smax = -1e30f, tmin = 1e30f, tmax = -1e30f;
    for (const Corner& c : corners) {
      smin = std::min(smin, c.s);
      smax = std::max(smax, c.s);
      tmin = std::min(tmin, c.t);
      tmax = std::max(tmax, c.t);
    }
    float scale = 1;
    if (clipToPeriod) {
      // Neighbouring atlas cells hold other shades, so a pattern cannot repeat by wrapping and the
      // face is cut instead. A top from -13 to 13 with period 28 spans -0.46 to 0.46 and yields
      // two columns and two rows.
      for (float cs = std::floor(smin); cs < smax; cs += 1) {
        auto col = ClipHalf(ClipHalf(corners, true, cs, 1), true, cs + 1, -1);
        if (col.size() < 3) continue;
        for (float ct = std::floor(tmin); ct < tmax; ct += 1) {
          auto piece = ClipHalf(ClipHalf(col, false, ct, 1), false, ct + 1, -1);
          if (piece.size() >= 3) pieces.push_back({piece, {cs, ct}});
        }
      }
    } else {
      // Without cutting, a face larger than a period is shrunk equally on both axes to fit one
      // cell: an extent of 1.5 gives scale 2/3. Smaller faces keep their density.
      float extent = std::max(smax - smin, tmax - tmin);
      if (extent > 1) scale = 1 / extent;
      pieces.push_back({corners, {smin, tmin}});
    }
    for (const auto& [piece, origin] : pieces) {
      size_t first = g.vertices.size();
      // Indices are 16 bits wide, so the check comes before any vertex of the piece is added.
      if (first + piece.size() > 65536) throw std::length_error("geoset exceeds 65536 vertices");
      for (const Corner& c : piece) {
        // Clamping absorbs rounding from the clip, which could otherwise reach into the next cell.
        float fs = std::clamp((c.s - origin.first) * scale, 0.0f, 1.0f);
        float ft = std::clamp((c.t - origin.second) * scale, 0.0f, 1.0f);
        // The 1 skips the border texel. Level 6 with cell 16 and width 256 spans 97/256 to
        // 111/256.
        float u = (float(level * atlas.cell) + 1 + fs * inner) / float(atlas.width);
        float v = (float(poly.surface * atlas.cell) + 1 + ft * inner) / float(atlas.height);
        g.vertices.push_back(c.p);
        g.normals.push_back(n);
        g.uvs.push_back({u, v});
      }
      // The fan from the first corner is correct only for convex pieces.
      for (size_t i = 1; i + 1 < piece.size(); ++i) {
        g.indices.push_back(static_cast<uint16_t>(first));
        g.indices.push_back(static_cast<uint16_t>(first + i));
        g.indices.push_back(static_cast<uint16_t>(first + i + 1));
      }
    }
  }
  return g;
}

mdx::Geoset BakeFlat(const Mesh& mesh, mdx::Vec2 uv) {
  mdx::Geoset g;
  for (const Poly& poly : mesh.polys) {
    Vec3 n = PolyNormal(poly.pts);
    // Same cut-off as in Bake; here the normal is stored but selects no shade.
    if (Dot(n, n) < 1e-12f) continue;
    n = Normalize(n);
    size_t first = g.vertices.size();
    if (first + poly.pts.size() > 65536) throw std::length_error("geoset exceeds 65536 vertices");
    for (const Vec3& p : poly.pts) {
      g.vertices.push_back(p);
      g.normals.push_back(n);
      g.uvs.push_back(uv);
    }
    for (size_t i = 1; i + 1 < poly.pts.size(); ++i) {
      g.indices.push_back(static_cast<uint16_t>(first));
      g.indices.push_back(static_cast<uint16_t>(first + i));
      g.indices.push_back(static_cast<uint16_t>(first + i + 1));
    }
  }
  return g;
}

tga::Image PaintAtlas(const Atlas& atlas, int surfaces, const std::function<tga::Rgba(int, int, int)>& pattern,
                      const std::vector<int>& glowing) {
  tga::Image img(atlas.width, atlas.height, {0, 0, 0, 255});
  const int inner = atlas.cell - 2;
  // Rows and columns that do not fit completely are skipped, so pixel writes stay inside the
  // image.
  for (int s = 0; s < surfaces && (s + 1) * atlas.cell <= atlas.height; ++s) {
    bool glow = std::find(glowing.begin(), glowing.end(), s) != glowing.end();
    for (int l = 0; l < kShadeLevels && (l + 1) * atlas.cell <= atlas.width; ++l) {
      float b = glow ? 1.0f : float(l) / float(kShadeLevels - 1);
      for (int y = 0; y < atlas.cell; ++y)
        for (int x = 0; x < atlas.cell; ++x) {
          // Wraps the border texels to the opposite edge, so filtering blends across the period.
          // With cell 16, x = 0 reads pattern texel 13 and x = 15 reads texel 0. The cell must be
          // larger than 2.
          int px = ((x - 1) % inner + inner) % inner, py = ((y - 1) % inner + inner) % inner;
          tga::Rgba c = pattern(s, px, py);
          c.r = static_cast<uint8_t>(std::min(255.0f, c.r * b));
          c.g = static_cast<uint8_t>(std::min(255.0f, c.g * b));
          c.b = static_cast<uint8_t>(std::min(255.0f, c.b * b));
          img.At(l * atlas.cell + x, s * atlas.cell + y) = c;
        }
    }
  }
  return img;
}

// Each octave doubles the lattice and halves the weight; dividing by the weight sum keeps the
// result in 0 to 1. Three octaves weigh 1, 0.5 and 0.25, in total 1.75. At least one octave is
// required.
float PeriodicNoise(float x, float y, int period, int octaves, unsigned seed) {
  float sum = 0, amp = 1, norm = 0;
  int lattice = 4;
  for (int o = 0; o < octaves; ++o, lattice *= 2, amp *= 0.5f) {
    float fx = x * float(lattice) / float(period), fy = y * float(lattice) / float(period);
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - float(ix), ty = fy - float(iy);
    // Smoothing flattens the slope at lattice points, so no creases show along the cells.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wrapping lattice indices makes the noise tile, negative ones included: -1 on a lattice of 4
    // becomes 3.
    auto H = [&](int a, int b) {
      return Hash(((a % lattice) + lattice) % lattice, ((b % lattice) + lattice) % lattice, seed + unsigned(o) * 977u);
    };
    float v0 = H(ix, iy) + (H(ix + 1, iy) - H(ix, iy)) * tx;
    float v1 = H(ix, iy + 1) + (H(ix + 1, iy + 1) - H(ix, iy + 1)) * tx;
    sum += amp * (v0 + (v1 - v0) * ty);
    norm += amp;
  }
  return sum / norm;
}

}  // namespace content
