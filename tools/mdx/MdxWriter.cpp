// MDX encoder. Layout of the file: "MDLX", then chunks of a 4-byte tag, a
// 32-bit byte count of the body, and the body. Entries of list chunks start
// with an inclusive size (the entry's bytes, the size field included).
#include "mdx/MdxWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mdx {
namespace {

// Append-only byte buffer for the encoder. Numbers go out least significant byte first whatever
// the host's byte order.
class Out {
 public:
  std::string bytes;

  void U32(uint32_t v) {
    char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    bytes.append(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U16(uint16_t v) {
    char b[2] = {char(v & 0xFF), char(v >> 8)};
    bytes.append(b, 2);
  }
  void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void V3(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // Copies exactly four bytes, so the tag must have at least four characters.
  void Tag(const char* tag) { bytes.append(tag, 4); }
  // A zero-padded text field of n bytes; the text must leave room for a zero.
  void Text(const std::string& s, size_t n, const char* what) {
    // An 80-byte field takes at most 79 characters; longer text throws instead of being cut.
    if (s.size() >= n)
      throw std::invalid_argument(std::string(what) + " longer than " + std::to_string(n - 1) + " characters: " + s);
    bytes.append(s);
    bytes.append(n - s.size(), '\0');
  }
  void Extent(const mdx::Extent& e) {
    F32(e.radius);
    V3(e.min);
    V3(e.max);
  }

  // Placeholder for a size, filled by Close with the bytes written since.
  size_t Open() {
    // An offset, not a pointer, because the string may move as it grows.
    size_t at = bytes.size();
    U32(0);
    return at;
  }
  // inclusive: the size counts its own four bytes (entries); chunk sizes do not.
  void Close(size_t at, bool inclusive) {
    // With 12 bytes written after the placeholder, a chunk stores 12 and an entry stores 16. Call
    // Close only once everything the size covers has been written.
    size_t n = bytes.size() - at - (inclusive ? 0 : 4);
    uint32_t v = static_cast<uint32_t>(n);
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
  }
};

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

// Writes a keyframe track: tag, key count, interpolation, global sequence, then the keys.
// Neighbouring keys may share a time but not run backwards.
void Track(Out& o, const char* tag, const ScalarTrack& t, const std::string& where) {
  Check(t.interpolation >= InterpNone && t.interpolation <= InterpBezier, where + ": unknown interpolation");
  for (size_t i = 1; i < t.keys.size(); ++i)
    Check(t.keys[i - 1].time <= t.keys[i].time, where + ": keys out of time order");
  o.Tag(tag);
  o.U32(static_cast<uint32_t>(t.keys.size()));
  o.I32(t.interpolation);
  o.I32(t.globalSequenceId);
  for (const ScalarKey& k : t.keys) {
    o.I32(k.time);
    o.F32(k.value);
    // Only the modes above linear carry tangents, so a key takes 8 bytes or 16. This relies on the
    // numeric order of the interpolation constants.
    if (t.interpolation > InterpLinear) {
      o.F32(k.inTan);
      o.F32(k.outTan);
    }
  }
}

// Checks the counts and cross-references before EncodeMdx writes a byte, throwing
// std::invalid_argument at the first one broken. Text lengths and track keys are checked later, as
// they are written.
void CheckModel(const Model& m) {
  Check(!m.sequences.empty() || m.geosetAnimations.empty(), "geoset animations without sequences");
  for (const Sequence& s : m.sequences) Check(s.start <= s.end, "sequence " + s.name + " ends before it starts");
  for (const Material& mat : m.materials) {
    Check(!mat.layers.empty(), "material without layers");
    for (const Layer& l : mat.layers)
      Check(l.textureId >= 0 && size_t(l.textureId) < m.textures.size(), "layer texture id out of range");
  }
  // Pivots have no id in the file and are matched to bones by position.
  Check(m.pivots.size() == m.bones.size(), "pivot count differs from the node count");
  for (size_t i = 0; i < m.bones.size(); ++i) {
    const Bone& b = m.bones[i];
    // Ids equal to positions let parents, pivots and matrix indices all refer to the same list.
    Check(b.objectId == int32_t(i), "bone object ids must count up from 0");
    // -1 means no parent. A parent may come later in the list, but a bone cannot be its own.
    Check(b.parentId == -1 || (b.parentId >= 0 && size_t(b.parentId) < m.bones.size() && b.parentId != b.objectId),
          "bone parent out of range");
    Check(b.geosetId == -1 || (b.geosetId >= 0 && size_t(b.geosetId) < m.geosets.size()),
          "bone geoset id out of range");
    Check(b.geosetAnimationId == -1 ||
              (b.geosetAnimationId >= 0 && size_t(b.geosetAnimationId) < m.geosetAnimations.size()),
          "bone geoset animation id out of range");
  }
  for (size_t g = 0; g < m.geosets.size(); ++g) {
    const Geoset& gs = m.geosets[g];
    std::string where = "geoset " + std::to_string(g);
    size_t n = gs.vertices.size();
    // Triangle indices are 16-bit, so the highest vertex they can reach is 65535.
    Check(n > 0 && n <= 65536, where + ": vertex count must be 1..65536");
    Check(gs.normals.size() == n, where + ": normal count differs from the vertex count");
    Check(gs.uvs.size() == n, where + ": texture coordinate count differs from the vertex count");
    Check(gs.vertexGroups.size() == n, where + ": vertex group count differs from the vertex count");
    Check(!gs.indices.empty() && gs.indices.size() % 3 == 0, where + ": index count must be a positive multiple of 3");
    for (uint16_t i : gs.indices) Check(i < n, where + ": triangle index out of range");
    // 64 bits wide, so that large counts cannot wrap round to a matching total.
    uint64_t sum = 0;
    for (uint32_t c : gs.matrixGroupCounts) {
      Check(c > 0, where + ": empty matrix group");
      sum += c;
    }
    // The groups are consecutive runs of matrixIndices: counts of 1 and 2 need three entries, the
    // first for group 0 and the next two for group 1.
    Check(sum == gs.matrixIndices.size(), where + ": matrix group counts do not add up to the matrix indices");
    // A vertex names its group in one byte, so only groups 0 to 255 can be used.
    for (uint8_t vg : gs.vertexGroups) Check(vg < gs.matrixGroupCounts.size(), where + ": vertex group out of range");
    for (uint32_t mi : gs.matrixIndices) Check(mi < m.bones.size(), where + ": matrix index names no bone");
    Check(gs.materialId >= 0 && size_t(gs.materialId) < m.materials.size(), where + ": material id out of range");
    // Finalize fills this list, so a sequence added after it makes the check fail until Finalize
    // runs again.
    Check(gs.sequenceExtents.size() == m.sequences.size(), where + ": one extent per sequence expected");
  }
  for (const GeosetAnimation& a : m.geosetAnimations)
    Check(a.geosetId >= 0 && size_t(a.geosetId) < m.geosets.size(), "geoset animation names no geoset");
}

}  // namespace

// Bounding box of the points, with a sphere around the box's centre; that sphere is not always the
// smallest possible. No points gives a default Extent.
Extent ComputeExtent(const std::vector<Vec3>& points) {
  Extent e;
  if (points.empty()) return e;
  // Starting from a real point keeps the origin out of the box when no point lies there.
  e.min = e.max = points[0];
  for (const Vec3& p : points) {
    e.min.x = std::min(e.min.x, p.x);
    e.min.y = std::min(e.min.y, p.y);
    e.min.z = std::min(e.min.z, p.z);
    e.max.x = std::max(e.max.x, p.x);
    e.max.y = std::max(e.max.y, p.y);
    e.max.z = std::max(e.max.z, p.z);
  }
  double cx = (double(e.min.x) + e.max.x) / 2, cy = (double(e.min.y) + e.max.y) / 2,
         cz = (double(e.min.z) + e.max.z) / 2;
  double r2 = 0;
  // For (0, 0, 0) and (6, 8, 0) the centre is (3, 4, 0) and r2 is 25, so the radius is the next
  // float above 5. Squares are compared so that one root at the end is enough.
  for (const Vec3& p : points)
    r2 = std::max(r2, (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) + (p.z - cz) * (p.z - cz));
  // Rounded up so the float radius still holds the farthest point.
  e.radius = std::nextafter(static_cast<float>(std::sqrt(r2)), INFINITY);
  return e;
}

// Fills in what can be derived from the geometry: a root bone, default vertex groups and all
// extents. Call it once vertices and sequences are in place and before EncodeMdx, and again after
// changing either.
void Finalize(Model& m) {
  // Bone and pivot are added together because CheckModel wants equally many of both.
  if (m.bones.empty()) {
    Bone root;
    root.name = "Root";
    m.bones.push_back(root);
    m.pivots.push_back({});
  }
  std::vector<Vec3> all;
  for (Geoset& g : m.geosets) {
    // A geoset without groups is tied whole to bone 0 through a single group. Groups already set
    // are kept.
    if (g.matrixGroupCounts.empty()) {
      g.vertexGroups.assign(g.vertices.size(), 0);
      g.matrixGroupCounts = {1};
      g.matrixIndices = {0};
    }
    g.extent = ComputeExtent(g.vertices);
    // Sequences get the extent of the unanimated vertices; movement by bones is not counted.
    g.sequenceExtents.assign(m.sequences.size(), g.extent);
    all.insert(all.end(), g.vertices.begin(), g.vertices.end());
  }
  // Computed from all vertices at once, which gives a sphere centred on the whole model rather
  // than a merger of the geosets' spheres.
  m.extent = ComputeExtent(all);
  for (Sequence& s : m.sequences) s.extent = m.extent;
}

// Builds the whole file in memory without changing the model. Chunks for empty lists are left out,
// tag included.
std::string EncodeMdx(const Model& m) {
  CheckModel(m);
  Out o;
  o.Tag("MDLX");

  o.Tag("VERS");
  // The version body is one 32-bit number, so its size of 4 is written directly.
  o.U32(4);
  o.U32(800);

  o.Tag("MODL");
  // One variable serves each chunk in turn, since a chunk is closed before the next opens. Entries
  // inside a chunk need their own.
  size_t at = o.Open();
  o.Text(m.name, 80, "model name");
  o.Text(m.animationFile, 260, "animation file name");
  o.Extent(m.extent);
  o.U32(m.blendTime);
  o.Close(at, false);

  if (!m.sequences.empty()) {
    o.Tag("SEQS");
    at = o.Open();
    // Sequences have no size field: each takes a fixed 132 bytes (80 of name, 24 of numbers, 28 of
    // extent), so a field added or dropped shifts all that follow.
    for (const Sequence& s : m.sequences) {
      o.Text(s.name, 80, "sequence name");
      o.I32(s.start);
      o.I32(s.end);
      o.F32(s.moveSpeed);
      o.U32(s.flags);
      o.F32(s.rarity);
      o.I32(s.syncPoint);
      o.Extent(s.extent);
    }
    o.Close(at, false);
  }

  if (!m.globalSequences.empty()) {
    o.Tag("GLBS");
    at = o.Open();
    for (uint32_t d : m.globalSequences) o.U32(d);
    o.Close(at, false);
  }

  if (!m.materials.empty()) {
    o.Tag("MTLS");
    at = o.Open();
    for (const Material& mat : m.materials) {
      // Sizes nest here: the material's covers its layers, and each layer has its own. LAYS is
      // followed by a layer count, not a byte size.
      size_t matAt = o.Open();
      o.I32(mat.priorityPlane);
      o.U32(mat.flags);
      o.Tag("LAYS");
      o.U32(static_cast<uint32_t>(mat.layers.size()));
      for (const Layer& l : mat.layers) {
        size_t layAt = o.Open();
        o.I32(l.filterMode);
        o.U32(l.shadingFlags);
        o.I32(l.textureId);
        o.I32(l.textureAnimationId);
        o.I32(l.coordId);
        o.F32(l.alpha);
        o.Close(layAt, true);
      }
      o.Close(matAt, true);
    }
    o.Close(at, false);
  }

  if (!m.textures.empty()) {
    o.Tag("TEXS");
    at = o.Open();
    // Fixed entries again, 4 + 260 + 4 = 268 bytes each, so two textures make a chunk size of 536.
    for (const Texture& t : m.textures) {
      o.I32(t.replaceableId);
      o.Text(t.path, 260, "texture path");
      o.U32(t.flags);
    }
    o.Close(at, false);
  }

  if (!m.geosets.empty()) {
    o.Tag("GEOS");
    at = o.Open();
    for (const Geoset& g : m.geosets) {
      size_t gAt = o.Open();
      o.Tag("VRTX");
      // The tags inside a geoset are followed by element counts, not byte sizes: 24 vertices write
      // 24, then 288 bytes.
      o.U32(static_cast<uint32_t>(g.vertices.size()));
      for (const Vec3& v : g.vertices) o.V3(v);
      o.Tag("NRMS");
      o.U32(static_cast<uint32_t>(g.normals.size()));
      for (const Vec3& v : g.normals) o.V3(v);
      o.Tag("PTYP");  // one face group of triangles
      o.U32(1);
      o.U32(4);
      o.Tag("PCNT");
      o.U32(1);
      // The single face group owns the whole index list, so this count equals the one after PVTX.
      o.U32(static_cast<uint32_t>(g.indices.size()));
      o.Tag("PVTX");
      o.U32(static_cast<uint32_t>(g.indices.size()));
      for (uint16_t i : g.indices) o.U16(i);
      o.Tag("GNDX");
      o.U32(static_cast<uint32_t>(g.vertexGroups.size()));
      for (uint8_t v : g.vertexGroups) o.U8(v);
      o.Tag("MTGC");
      o.U32(static_cast<uint32_t>(g.matrixGroupCounts.size()));
      for (uint32_t v : g.matrixGroupCounts) o.U32(v);
      o.Tag("MATS");
      o.U32(static_cast<uint32_t>(g.matrixIndices.size()));
      for (uint32_t v : g.matrixIndices) o.U32(v);
      // These fields have no tag and are found only by their place after MATS, so their order is
      // fixed.
      o.I32(g.materialId);
      o.U32(g.selectionGroup);
      o.U32(g.selectionFlags);
      o.Extent(g.extent);
      o.U32(static_cast<uint32_t>(g.sequenceExtents.size()));
      for (const Extent& e : g.sequenceExtents) o.Extent(e);
      o.Tag("UVAS");
      // UVAS holds the number of texture coordinate sets; the one set follows under UVBS.
      o.U32(1);
      o.Tag("UVBS");
      o.U32(static_cast<uint32_t>(g.uvs.size()));
      for (const Vec2& t : g.uvs) {
        o.F32(t.u);
        o.F32(t.v);
      }
      o.Close(gAt, true);
    }
    o.Close(at, false);
  }

  if (!m.geosetAnimations.empty()) {
    o.Tag("GEOA");
    at = o.Open();
    for (size_t i = 0; i < m.geosetAnimations.size(); ++i) {
      const GeosetAnimation& a = m.geosetAnimations[i];
      size_t aAt = o.Open();
      o.F32(a.alpha);
      o.U32(a.flags);
      o.V3(a.color);
      o.I32(a.geosetId);
      // The optional track comes last, and the entry's inclusive size shows whether it is there.
      if (a.hasAlphaTrack) Track(o, "KGAO", a.alphaTrack, "geoset animation " + std::to_string(i));
      o.Close(aAt, true);
    }
    o.Close(at, false);
  }

  if (!m.bones.empty()) {
    o.Tag("BONE");
    at = o.Open();
    for (const Bone& b : m.bones) {
      size_t nAt = o.Open();
      o.Text(b.name, 80, "bone name");
      o.I32(b.objectId);
      o.I32(b.parentId);
      o.U32(b.flags);
      // The inclusive size covers only the node part, 4 + 80 + 12 = 96 bytes. The two geoset ids
      // belong to the bone and follow outside it, so this Close must stay ahead of them.
      o.Close(nAt, true);
      o.I32(b.geosetId);
      o.I32(b.geosetAnimationId);
    }
    o.Close(at, false);

    o.Tag("PIVT");
    at = o.Open();
    for (const Vec3& p : m.pivots) o.V3(p);
    o.Close(at, false);
  }
  // Returning a member would copy the string; the move hands its buffer over.
  return std::move(o.bytes);
}

void WriteMdx(const std::string& path, const Model& model) {
  // Encoding first means that a model failing the checks leaves an existing file as it was.
  std::string bytes = EncodeMdx(model);
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace mdx
