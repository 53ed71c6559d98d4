// MDX (version 800) writer: a plain description of a model and its encoder.
// Used by the content tools to make the game's models and by tests to build
// fixtures. The encoder writes every chunk with its size and every entry with
// its inclusive size; it refuses descriptions that would make a broken file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mdx {

struct Vec2 {
  float u = 0, v = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Bounding box plus the radius of the sphere around its middle that holds
// every vertex.
struct Extent {
  float radius = 0;
  Vec3 min, max;
};

struct Sequence {
  std::string name;            // at most 79 characters
  int32_t start = 0, end = 0;  // model time, milliseconds
  float moveSpeed = 0;
  uint32_t flags = 0;  // 0 looping, 1 non-looping
  float rarity = 0;
  int32_t syncPoint = 0;
  Extent extent;  // filled by Finalize
};

struct Texture {
  int32_t replaceableId = 0;  // 0: the file at path; 1 team colour, 2 team glow
  std::string path;           // at most 259 characters; empty for replaceable textures
  uint32_t flags = 0;         // 1 wrap width, 2 wrap height
};

enum FilterMode : int32_t {
  FilterNone = 0,
  FilterTransparent = 1,
  FilterBlend = 2,
  FilterAdditive = 3,
  FilterAddAlpha = 4,
  FilterModulate = 5,
  FilterModulate2x = 6,
};

enum ShadingFlags : uint32_t {
  ShadingUnshaded = 0x1,
  ShadingTwoSided = 0x10,
  ShadingUnfogged = 0x20,
  ShadingNoDepthTest = 0x40,
  ShadingNoDepthSet = 0x80,
};

struct Layer {
  int32_t filterMode = FilterNone;
  uint32_t shadingFlags = 0;
  int32_t textureId = 0;  // index into Model::textures
  int32_t textureAnimationId = -1;
  int32_t coordId = 0;
  float alpha = 1;
};

struct Material {
  int32_t priorityPlane = 0;
  uint32_t flags = 0;
  std::vector<Layer> layers;  // at least one
};

struct Geoset {
  std::vector<Vec3> vertices;     // at most 65536
  std::vector<Vec3> normals;      // one per vertex
  std::vector<Vec2> uvs;          // one per vertex
  std::vector<uint16_t> indices;  // triangle list, three per triangle
  // Skinning: every vertex names a matrix group; a group lists bone object ids.
  // Left empty, Finalize binds every vertex to the model's first bone.
  std::vector<uint8_t> vertexGroups;
  std::vector<uint32_t> matrixGroupCounts;
  std::vector<uint32_t> matrixIndices;
  int32_t materialId = 0;  // index into Model::materials
  uint32_t selectionGroup = 0;
  uint32_t selectionFlags = 0;          // 4 unselectable
  Extent extent;                        // filled by Finalize
  std::vector<Extent> sequenceExtents;  // one per sequence, filled by Finalize
};

struct ScalarKey {
  int32_t time = 0;
  float value = 0;
  float inTan = 0, outTan = 0;  // written only for hermite and bezier tracks
};

enum Interpolation : int32_t { InterpNone = 0, InterpLinear = 1, InterpHermite = 2, InterpBezier = 3 };

struct ScalarTrack {
  int32_t interpolation = InterpNone;
  int32_t globalSequenceId = -1;
  std::vector<ScalarKey> keys;  // ascending times
};

struct GeosetAnimation {
  float alpha = 1;
  uint32_t flags = 0;
  Vec3 color{1, 1, 1};
  int32_t geosetId = 0;
  bool hasAlphaTrack = false;
  ScalarTrack alphaTrack;  // "KGAO", written when hasAlphaTrack
};

enum NodeFlags : uint32_t { NodeHelper = 0, NodeBone = 0x100 };

struct Bone {
  std::string name;      // at most 79 characters
  int32_t objectId = 0;  // position among all nodes; the pivot of the same index
  int32_t parentId = -1;
  uint32_t flags = NodeBone;
  int32_t geosetId = -1;
  int32_t geosetAnimationId = -1;
};

struct Model {
  std::string name;  // at most 79 characters
  std::string animationFile;
  Extent extent;  // filled by Finalize
  uint32_t blendTime = 150;
  std::vector<Sequence> sequences;
  std::vector<uint32_t> globalSequences;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Geoset> geosets;
  std::vector<GeosetAnimation> geosetAnimations;
  std::vector<Bone> bones;
  std::vector<Vec3> pivots;  // one per bone
};

// Box and sphere around a set of points (all zero for none).
Extent ComputeExtent(const std::vector<Vec3>& points);

// Completes the derived parts: a root bone and its pivot when the model has
// none, the default skin of geosets without one, every extent (geosets,
// sequences, model).
void Finalize(Model& model);

// Encodes the model as an MDX file. Throws std::invalid_argument naming the
// problem when the description is inconsistent (an index out of range, counts
// that differ, an over-long name, keys out of order ...).
std::string EncodeMdx(const Model& model);

// EncodeMdx and write the bytes to path (parent folders are created).
void WriteMdx(const std::string& path, const Model& model);

}  // namespace mdx
