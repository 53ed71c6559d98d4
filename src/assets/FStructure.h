// Assets layer: textures, models and fonts, read and kept.
// The records an MDX model is read into (FModel.cpp fills them). Plain data:
// a model owns every array below, and nothing points into another record.
// Chunks the program never draws from (nodes, emitters, cameras ...) are kept
// all the same, as the file stores them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TVector2 {
  float u = 0, v = 0;
};
struct TVector3 {
  float x = 0, y = 0, z = 0;
};
struct TVector4 {
  float x = 0, y = 0, z = 0, w = 0;
};
// Three vertex indices into the geoset's vertices.
struct TTriangle {
  uint16_t a = 0, b = 0, c = 0;
};
// Bulk arrays are copied straight from the file: these must match its layout.
static_assert(sizeof(TVector2) == 8 && sizeof(TVector3) == 12 && sizeof(TVector4) == 16);
static_assert(sizeof(TTriangle) == 6);

// Interpolation types as stored in a track.
inline constexpr int32_t InterpolationNone = 0;
inline constexpr int32_t InterpolationLinear = 1;
inline constexpr int32_t InterpolationHermite = 2;
inline constexpr int32_t InterpolationBezier = 3;

// One key of a track. Time is model time in ms; the tangents are zero when
// the file stores none (interpolation type 0 or 1).
struct TKey1 {
  int32_t Time = 0;
  float Value = 0, InTan = 0, OutTan = 0;
};
struct TKey3 {
  int32_t Time = 0;
  TVector3 Value, InTan, OutTan;
};
struct TKey4 {
  int32_t Time = 0;
  TVector4 Value, InTan, OutTan;
};

// Keyframe tracks of scalar, 3-vector and 4-vector values; keys in file order.
struct Transformation1 {
  int32_t InterpolationType = InterpolationNone;
  int32_t GlobalSequenceId = -1;  // -1: none (kept, never used)
  std::vector<TKey1> Keys;
};
struct Transformation3 {
  int32_t InterpolationType = InterpolationNone;
  int32_t GlobalSequenceId = -1;
  std::vector<TKey3> Keys;
};
struct Transformation4 {
  int32_t InterpolationType = InterpolationNone;
  int32_t GlobalSequenceId = -1;
  std::vector<TKey4> Keys;
};

// Name fields hold at most 80 characters, path fields at most 255.
inline constexpr size_t MdxNameLength = 80;
inline constexpr size_t MdxPathLength = 255;

struct SequenceChunk {
  std::string Name;
  int32_t IntervalStart = 0;  // ms of model time
  int32_t IntervalEnd = 0;
  float MoveSpeed = 0;
  int32_t Flags = 0;
  float Rarity = 0;
  int32_t SyncPoint = 0;
  float BoundsRadius = 0;
  TVector3 MinimumExtent, MaximumExtent;
};

struct TextureChunk {
  int32_t ReplaceableId = 0;  // 0: the texture is the file named by Path
  std::string Path;
  int32_t Flags = 0;
};

struct LayerChunk {
  int32_t FilterMode = 0;
  int32_t ShadingFlags = 0;
  int32_t TextureId = 0;  // index into MdxModel::Textures
  int32_t TextureAnimationId = 0;
  int32_t CoordId = 0;
  float Alpha = 0;
  Transformation1 AlphaTrack;      // KMTA
  Transformation1 TextureIdTrack;  // KMTF, integer values stored as floats
};

struct MaterialChunk {
  int32_t PriorityPlane = 0;
  int32_t Flags = 0;
  std::vector<LayerChunk> Layers;
};

struct TextureAnimationChunk {
  Transformation3 Translation;  // KTAT
  Transformation4 Rotation;     // KTAR
  Transformation3 Scaling;      // KTAS
};

struct GeosetChunk {
  std::vector<TVector3> Vertices;
  std::vector<TVector3> Normals;
  std::vector<int32_t> FaceTypeGroups;
  std::vector<int32_t> FaceGroupCounts;
  std::vector<TTriangle> Triangles;
  std::vector<uint8_t> VertexGroups;  // one per vertex
  std::vector<int32_t> MatrixGroupCounts;
  std::vector<int32_t> MatrixIndices;
  // Derived: group k holds the next MatrixGroupCounts[k] matrix indices.
  std::vector<std::vector<int32_t>> MatrixGroups;
  int32_t MaterialId = 0;  // index into MdxModel::Materials
  int32_t SelectionGroup = 0;
  int32_t SelectionFlags = 0;
  float BoundsRadius = 0;
  TVector3 MinimumExtent, MaximumExtent;
  // The last extent entry of the file (zero when it has none).
  float ExtentBoundsRadius = 0;
  TVector3 ExtentMinimum, ExtentMaximum;
  int32_t TextureCoordinateSetCount = 0;
  std::vector<TVector2> TextureCoordinates;  // the first set only
};

struct GeosetAnimationChunk {
  float Alpha = 0;
  int32_t Flags = 0;
  TVector3 Color;
  int32_t GeosetId = 0;
  Transformation1 AlphaTrack;  // KGAO
  Transformation3 ColorTrack;  // KGAC
};

// The common head of bones, helpers, lights, attachments, emitters, event
// objects and collision shapes.
struct NodeChunk {
  std::string Name;
  int32_t ObjectId = 0;
  int32_t ParentId = 0;
  int32_t Flags = 0;
  Transformation3 Translation;  // KGTR
  Transformation4 Rotation;     // KGRT
  Transformation3 Scaling;      // KGSC
};

struct BoneChunk {
  NodeChunk Node;
  int32_t GeosetId = 0;
  int32_t GeosetAnimationId = 0;
};

struct LightChunk {
  NodeChunk Node;
  int32_t Type = 0;
  uint32_t AttenuationStart = 0;  // 32 bits as stored
  uint32_t AttenuationEnd = 0;
  TVector3 Color;
  float Intensity = 0;
  TVector3 AmbientColor;
  float AmbientIntensity = 0;
  Transformation1 Visibility;             // KLAV
  Transformation3 ColorTrack;             // KLAC
  Transformation1 IntensityTrack;         // KLAI
  Transformation3 AmbientColorTrack;      // KLBC
  Transformation1 AmbientIntensityTrack;  // KLBI
};

struct AttachmentChunk {
  NodeChunk Node;
  std::string Path;
  int32_t AttachmentId = 0;
  Transformation1 Visibility;  // KATV
};

struct ParticleEmitterChunk {
  NodeChunk Node;
  float EmissionRate = 0, Gravity = 0, Longitude = 0, Latitude = 0;
  std::string SpawnModelPath;
  float LifeSpan = 0, InitialVelocity = 0;
  Transformation1 Visibility;  // KPEV
};

struct Particleemitter2Chunk {
  NodeChunk Node;
  float Speed = 0, Variation = 0, Latitude = 0, Gravity = 0, LifeSpan = 0, EmissionRate = 0, Width = 0, Length = 0;
  int32_t FilterMode = 0, Rows = 0, Columns = 0, HeadOrTail = 0;
  float TailLength = 0, Time = 0;
  TVector3 SegmentColor[3];
  uint8_t SegmentAlpha[3] = {0, 0, 0};
  TVector3 SegmentScaling;
  int32_t HeadInterval[3] = {0, 0, 0};
  int32_t HeadDecayInterval[3] = {0, 0, 0};
  int32_t TailInterval[3] = {0, 0, 0};
  int32_t TailDecayInterval[3] = {0, 0, 0};
  int32_t TextureId = 0, Squirt = 0, PriorityPlane = 0, ReplaceableId = 0;
  // Slots in tag order: KP2V, KP2E, KP2W, KP2N, KP2S.
  Transformation1 Tracks[5];
};

struct RibbonEmitterChunk {
  NodeChunk Node;
  float HeightAbove = 0, HeightBelow = 0, Alpha = 0;
  TVector3 Color;
  float LifeSpan = 0;
  int32_t TextureSlot = 0, EmissionRate = 0, Rows = 0, Columns = 0, MaterialId = 0;
  float Gravity = 0;
  Transformation1 Visibility;        // KRVS
  Transformation1 HeightAboveTrack;  // KRHA
  Transformation1 HeightBelowTrack;  // KRHB
};

struct EventObjectChunk {
  NodeChunk Node;
  int32_t GlobalSequenceId = -1;
  std::vector<int32_t> Times;  // KEVT
};

struct CameraChunk {
  std::string Name;
  TVector3 Position;
  uint32_t FieldOfView = 0, FarClip = 0, NearClip = 0;  // 32 bits as stored
  TVector3 TargetPosition;
  Transformation3 Translation;        // KCTR
  Transformation3 TargetTranslation;  // KTTR
  Transformation1 Rotation;           // KCRL
};

struct CollisionShapeChunk {
  NodeChunk Node;
  int32_t Type = 0;  // 0 box (two vertices), 2 sphere (one vertex and a radius)
  TVector3 Vertex1;
  TVector3 Vertex2;  // type 0 only
  float Radius = 0;  // type 2 only
};

struct MdxModel {
  int32_t Version = 0;
  std::string Name;
  std::string AnimationFileName;
  float BoundsRadius = 0;
  TVector3 MinimumExtent, MaximumExtent;
  int32_t BlendTime = 0;
  std::vector<SequenceChunk> Sequences;
  std::vector<int32_t> GlobalSequences;  // durations in ms
  std::vector<TextureChunk> Textures;
  std::vector<MaterialChunk> Materials;
  std::vector<TextureAnimationChunk> TextureAnimations;
  std::vector<GeosetChunk> Geosets;
  std::vector<GeosetAnimationChunk> GeosetAnimations;
  std::vector<BoneChunk> Bones;
  std::vector<LightChunk> Lights;
  std::vector<NodeChunk> Helpers;
  std::vector<AttachmentChunk> Attachments;
  std::vector<TVector3> PivotPoints;
  std::vector<ParticleEmitterChunk> ParticleEmitters;
  std::vector<Particleemitter2Chunk> ParticleEmitters2;
  std::vector<RibbonEmitterChunk> RibbonEmitters;
  std::vector<EventObjectChunk> EventObjects;
  std::vector<CameraChunk> Cameras;
  std::vector<CollisionShapeChunk> CollisionShapes;
};
