// Tiny writers for test fixtures: little-endian byte strings for MDX, TGA and
// GLF files, built piece by piece so each test shows the bytes it is about.
#pragma once
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixture {

struct Bytes {
  std::string s;

  Bytes& u8(uint8_t v) {
    s.push_back(char(v));
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Bytes& floats(std::initializer_list<float> vs) {
    for (float v : vs) f32(v);
    return *this;
  }
  Bytes& tag(const char* t) {
    s.append(t, 4);
    return *this;
  }
  // A fixed field of n bytes: the text, zero-filled.
  Bytes& text(const std::string& t, size_t n) {
    std::string f = t.substr(0, n);
    f.resize(n, '\0');
    s += f;
    return *this;
  }
  Bytes& raw(const std::string& b) {
    s += b;
    return *this;
  }
  Bytes& raw(const Bytes& b) { return raw(b.s); }
  size_t size() const { return s.size(); }
};

// An entry led by its inclusive size (which counts its own four bytes).
inline Bytes Inclusive(const Bytes& body) { return Bytes().u32(uint32_t(body.size() + 4)).raw(body); }

// A chunk: tag, size of the body, body.
inline Bytes Chunk(const char* tag, const Bytes& body) { return Bytes().tag(tag).u32(uint32_t(body.size())).raw(body); }

inline std::string Mdx(std::initializer_list<Bytes> chunks) {
  Bytes b;
  b.tag("MDLX");
  for (const Bytes& c : chunks) b.raw(c);
  return b.s;
}

// One key: time, value (1, 3 or 4 numbers), tangents written only for
// interpolation types above 1.
struct Key {
  int32_t time;
  std::vector<float> value, in, out;
};

// A track after its tag: count, interpolation type, global sequence id, keys.
// integers: values and tangents as signed 32-bit (KMTF).
inline Bytes Track(const char* tag, int32_t type, const std::vector<Key>& keys, bool integers = false,
                   int32_t globalSeq = -1) {
  Bytes b;
  b.tag(tag).u32(uint32_t(keys.size())).i32(type).i32(globalSeq);
  auto put = [&](const std::vector<float>& v) {
    for (float x : v) integers ? b.i32(int32_t(x)) : b.f32(x);
  };
  for (const Key& k : keys) {
    b.i32(k.time);
    put(k.value);
    if (type > 1) {
      put(k.in);
      put(k.out);
    }
  }
  return b;
}

// A node head with its tracks (already tagged).
inline Bytes Node(const std::string& name, int32_t objectId, int32_t parentId, int32_t flags,
                  const Bytes& tracks = {}) {
  return Inclusive(Bytes().text(name, 80).i32(objectId).i32(parentId).i32(flags).raw(tracks));
}

struct GeosetSpec {
  std::vector<float> vertices;  // x, y, z ...
  std::vector<float> normals;
  std::vector<int32_t> faceTypes{4};
  std::vector<int32_t> faceCounts{3};
  uint32_t indexCount = 3;
  std::vector<uint16_t> indices{0, 1, 2};
  std::vector<uint8_t> vertexGroups;
  std::vector<int32_t> matrixGroupCounts;
  std::vector<int32_t> matrixIndices;
  int32_t materialId = 0;
  std::vector<float> extentRadii;  // one extent entry per radius
  std::vector<float> uvs;          // u, v ...
};

inline Bytes Geoset(const GeosetSpec& g) {
  Bytes b;
  b.tag("VRTX").u32(uint32_t(g.vertices.size() / 3));
  for (float v : g.vertices) b.f32(v);
  b.tag("NRMS").u32(uint32_t(g.normals.size() / 3));
  for (float v : g.normals) b.f32(v);
  b.tag("PTYP").u32(uint32_t(g.faceTypes.size()));
  for (int32_t v : g.faceTypes) b.i32(v);
  b.tag("PCNT").u32(uint32_t(g.faceCounts.size()));
  for (int32_t v : g.faceCounts) b.i32(v);
  b.tag("PVTX").u32(g.indexCount);
  for (uint16_t v : g.indices) b.u16(v);
  b.tag("GNDX").u32(uint32_t(g.vertexGroups.size()));
  for (uint8_t v : g.vertexGroups) b.u8(v);
  b.tag("MTGC").u32(uint32_t(g.matrixGroupCounts.size()));
  for (int32_t v : g.matrixGroupCounts) b.i32(v);
  b.tag("MATS").u32(uint32_t(g.matrixIndices.size()));
  for (int32_t v : g.matrixIndices) b.i32(v);
  b.i32(g.materialId).i32(0).i32(0).f32(5.0f).floats({-1, -1, -1, 1, 1, 1});
  b.u32(uint32_t(g.extentRadii.size()));
  for (float r : g.extentRadii) b.f32(r).floats({-r, -r, -r, r, r, r});
  b.tag("UVAS").i32(1);
  b.tag("UVBS").u32(uint32_t(g.uvs.size() / 2));
  for (float v : g.uvs) b.f32(v);
  return Inclusive(b);
}

inline Bytes Sequence(const std::string& name, int32_t start, int32_t end) {
  return Bytes().text(name, 80).i32(start).i32(end).f32(270.0f).i32(0).f32(0).i32(0).f32(50.0f).floats(
      {-1, -2, -3, 1, 2, 3});
}

inline Bytes Texture(int32_t replaceableId, const std::string& path, int32_t flags = 0) {
  return Bytes().i32(replaceableId).text(path, 260).i32(flags);
}

// A layer with its sub-tracks (already tagged), led by its inclusive size.
inline Bytes Layer(int32_t filter, int32_t textureId, float alpha, const Bytes& tracks = {}) {
  return Inclusive(Bytes().i32(filter).i32(0).i32(textureId).i32(-1).i32(0).f32(alpha).raw(tracks));
}

inline Bytes Material(const std::vector<Bytes>& layers, int32_t priority = 0, int32_t flags = 0) {
  Bytes b;
  b.i32(priority).i32(flags).tag("LAYS").u32(uint32_t(layers.size()));
  for (const Bytes& l : layers) b.raw(l);
  return Inclusive(b);
}

inline Bytes GeosetAnimation(int32_t geosetId, const Bytes& tracks = {}, float alpha = 1.0f) {
  return Inclusive(Bytes().f32(alpha).i32(0).floats({1, 1, 1}).i32(geosetId).raw(tracks));
}

// An uncompressed TGA: header, image-ID field, pixel bytes as given.
inline std::string Tga(uint16_t width, uint16_t height, uint8_t bits, const std::string& pixels, uint8_t imageType = 2,
                       uint8_t colorMapType = 0, const std::string& imageId = "") {
  Bytes b;
  b.u8(uint8_t(imageId.size())).u8(colorMapType).u8(imageType);
  for (int i = 0; i < 5; ++i) b.u8(0);
  b.u16(0).u16(0).u16(width).u16(height).u8(bits).u8(0);
  b.raw(imageId).raw(pixels);
  return b.s;
}

struct Glyph {
  float dx, dy, tx1, ty1, tx2, ty2;
};

// A GLF font: header, glyph table, width x height luminance-alpha pairs.
inline std::string Glf(int32_t width, int32_t height, int32_t first, int32_t last, const std::vector<Glyph>& glyphs,
                       const std::string& image) {
  Bytes b;
  b.u32(7).i32(width).i32(height).i32(first).i32(last).u32(0);
  for (const Glyph& g : glyphs) b.floats({g.dx, g.dy, g.tx1, g.ty1, g.tx2, g.ty2});
  b.raw(image);
  return b.s;
}

}  // namespace fixture
