// Assets layer: textures, models and fonts, read and kept.
// MDX reader: the whole file is read into memory once and decoded from there.
//
// File: "MDLX", then chunks of { char tag[4]; uint32 size; body[size] }, all
// little-endian. Each chunk body is decoded inside its own bounds: a read past
// the end of a chunk is an error, and whatever a chunk body holds beyond what
// its records use is skipped, as is a chunk whose tag this reader does not keep.
// VERS and MODL are the exception: their body is one fixed record (4 and 372
// bytes) whatever their size field says, and the next chunk follows it.
#include "assets/FModel.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "base/FLogs.h"
#include "base/FUtils.h"

// Turns the bytes of a model file into an MdxModel. LoadMdx reads the file and hands its bytes to
// ReadMdx, whose reader walks the chunks and gives each decoder a cursor over them. The fields
// have no names in the file, so the order of the reads in a decoder is the layout itself. Nodes
// and keyframe tracks report the bytes they took, and entries with optional tracks subtract these
// from their own size to know whether another track follows. The model is filled chunk by chunk,
// so an error part way leaves the earlier chunks in it.
static_assert(std::endian::native == std::endian::little, "bulk arrays are copied as stored (little-endian)");

namespace {

constexpr uint32_t MaxSize = 0x7FFFFFFF;  // counts and sizes of 2^31 or more are refused
// A list of exactly 255 entries is accepted; the error comes when bytes remain for a 256th. SEQS
// and TEXS are not read through ReadList and have no such limit.
constexpr size_t MaxListEntries = 255;

// Puts the first character in the lowest byte, as U32 reads it from the file, so "VERS" becomes
// 0x53524556 and tags compare as plain numbers. Being constexpr, the result can serve as a case
// label. The parameter's type admits only literals of four characters.
constexpr uint32_t Tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Undoes Tag for error messages. Bytes outside printable ASCII become '?', so 0x00524556 gives
// "VER?".
std::string TagText(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char(tag >> (8 * i));
    s[i] = (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

// Bounded cursor over one chunk body (or the whole file).
struct TCursor {
  // The cursor owns neither the bytes nor the path, so both must outlive it. Reads check the space
  // left before they move Pos, which keeps Pos at or before End.
  const uint8_t* Pos;
  const uint8_t* End;
  const std::string* Path;
  uint32_t ChunkTag;  // for the message of a read past the end; 0: the file itself

  size_t Left() const { return size_t(End - Pos); }

  [[noreturn]] void EndOfData() const {
    if (ChunkTag == 0) throw TMdxError("Unexpected end of file : " + *Path);
    throw TMdxError("Unexpected end of chunk " + TagText(ChunkTag) + " : " + *Path);
  }
  // Compares n with the bytes left instead of forming Pos + n, which for a large n would point
  // outside the buffer. Exactly n bytes left is enough.
  void Need(size_t n) const {
    if (Left() < n) EndOfData();
  }
  uint32_t U32() {
    Need(4);
    const uint32_t v = ReadU32LE({Pos, Left()});
    Pos += 4;
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  // Takes the four bytes as the float's bit pattern, with no numeric conversion; NaN and infinity
  // pass through.
  float F32() { return std::bit_cast<float>(U32()); }
  uint8_t U8() {
    Need(1);
    return *Pos++;
  }
  // Separate statements fix the order x, y, z; reads written as arguments of one call could run in
  // any order.
  TVector3 Vec3() {
    TVector3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  TVector4 Vec4() {
    TVector4 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    v.w = F32();
    return v;
  }
  // A fixed field of n bytes holding a zero-terminated text, cut to max.
  std::string Text(size_t n, size_t max) {
    // The whole field must be present, even when its text ends early.
    Need(n);
    const void* zero = std::memchr(Pos, 0, n);
    size_t len = zero ? size_t(static_cast<const uint8_t*>(zero) - Pos) : n;
    if (len > max) len = max;
    std::string s(reinterpret_cast<const char*>(Pos), len);
    // Moves by the field's width, not the text's length: "Stand" in an 80-byte field gives 5
    // characters and moves 80 bytes.
    Pos += n;
    return s;
  }
  // A count or size field: 2^31 or more is a range error.
  uint32_t Size() {
    const uint32_t v = U32();
    if (v > MaxSize) RaiseRangeError();
    return v;
  }
  // A count of elements of elemSize bytes that must follow within the chunk.
  uint32_t Count(size_t elemSize) {
    const uint32_t n = Size();
    // The product is taken in 64 bits. A count of 0x40000000 with 4-byte elements is 0x100000000,
    // which 32 bits would turn into 0 and let through.
    if (uint64_t(n) * elemSize > Left()) RaiseRangeError();
    return n;
  }
  // An entry's own size, which counts its own four bytes: it must lie inside the chunk.
  uint32_t InclusiveSize() {
    // Taken before the size field is read, because the size includes that field. With 28 bytes
    // left a size of 28 is valid, though only 24 remain after the read. There is no lower limit,
    // so callers keep their remainders in signed 64-bit numbers.
    const size_t left = Left();
    const uint32_t n = Size();
    if (n > left) RaiseRangeError();
    return n;
  }
  // n elements copied as stored.
  template <class T>
  void Bulk(std::vector<T>& out, uint32_t n) {
    // T must have the layout of the stored element, since the bytes go straight into the vector.
    // Whatever the vector held before is replaced.
    const size_t bytes = size_t(n) * sizeof(T);
    Need(bytes);
    out.resize(n);
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (bytes) std::memcpy(out.data(), Pos, bytes);
    Pos += bytes;
  }
  void Skip(size_t n) {
    Need(n);
    Pos += n;
  }
};

// With integers set, the bytes 02 00 00 00 become 2.0; taken as a float's bits they would be a
// number close to zero.
void ReadValue(TCursor& c, float& v, bool integers) { v = integers ? float(c.I32()) : c.F32(); }
// The vector forms ignore the flag; they take it so that Track_ can make the same call for all key
// types.
void ReadValue(TCursor& c, TVector3& v, bool) { v = c.Vec3(); }
void ReadValue(TCursor& c, TVector4& v, bool) { v = c.Vec4(); }

// The key record of each track type.
template <class T>
struct KeyOf;
// The general template has no body, so using Track_ on a track type without a specialisation fails
// to compile.
template <>
struct KeyOf<Transformation1> {
  using type = TKey1;
};
template <>
struct KeyOf<Transformation3> {
  using type = TKey3;
};
template <>
struct KeyOf<Transformation4> {
  using type = TKey4;
};

// Holds references to the path and the model, which must outlive it. No decoder looks at another
// chunk's result, so chunks may come in any order; when a tag comes twice, the later chunk
// replaces what the earlier one stored.
class TMdxReader {
 public:
  TMdxReader(const std::string& path, MdxModel& model) : Path(path), Model(model) {}

  void Read(const uint8_t* data, size_t size) {
    TCursor file{data, data + size, &Path, 0};
    // The size is tested first, so the comparison does not read past a shorter buffer.
    if (size < 4 || std::memcmp(data, "MDLX", 4) != 0) throw TMdxError("Not a Warcraft 3 Mdx : " + Path);
    file.Pos += 4;
    // One to three stray bytes at the end start another round, and the tag read then fails as an
    // unexpected end of file.
    while (file.Left() > 0) {
      const uint32_t tag = file.U32();
      const uint32_t chunkSize = file.Size();
      const bool fixedRecord = tag == Tag("VERS") || tag == Tag("MODL");  // size not consulted
      if (!fixedRecord && chunkSize > file.Left()) file.EndOfData();
      // A fixed record gets the rest of the file as its bounds, and its decoder's reads settle
      // where it ends.
      TCursor chunk{file.Pos, fixedRecord ? file.End : file.Pos + chunkSize, &Path, tag};
      ReadChunk(tag, chunk);
      // A VERS chunk whose size says 100 still takes 12 bytes in all: tag, size and version. Other
      // chunks end where their size says, however much their decoder used.
      file.Pos = fixedRecord ? chunk.Pos : chunk.End;
    }
  }

 private:
  const std::string& Path;
  MdxModel& Model;

  // Used for an unknown tag among an entry's tracks. Such a tag carries no length of its own, so
  // the reader cannot step over it and gives up.
  [[noreturn]] void Refuse(const char* chunk) const {
    throw TMdxError(std::string("Error on loading ") + chunk + " : " + Path);
  }

  // A keyframe track; returns the bytes it took. integers: values and
  // tangents stored as signed 32-bit (KMTF).
  template <class Track>
  static uint32_t Track_(TCursor& c, Track& track, bool integers = false) {
    using Key = typename KeyOf<Track>::type;
    // Must equal the bytes ReadValue takes for this key: 4, 12 or 16. The bounds check and the
    // returned size both rest on it.
    constexpr size_t v = sizeof(Key::Value);
    const uint32_t count = c.Size();
    track.InterpolationType = c.I32();
    track.GlobalSequenceId = c.I32();
    const bool tangents = track.InterpolationType > InterpolationLinear;
    // Time, value and, for types above linear, two tangents: a three-component key takes 16 bytes
    // without tangents and 40 with them.
    const size_t keySize = 4 + v + (tangents ? 2 * v : 0);
    // Checked before the resize, so a corrupt count is refused and does not ask for a huge
    // allocation.
    if (uint64_t(count) * keySize > c.Left()) RaiseRangeError();
    track.Keys.resize(count);
    for (Key& k : track.Keys) {
      k.Time = c.I32();
      ReadValue(c, k.Value, integers);
      if (tangents) {
        ReadValue(c, k.InTan, integers);
        ReadValue(c, k.OutTan, integers);
      }
    }
    // The 12 bytes are the count, the interpolation type and the sequence id. The track's tag was
    // read by the caller, which adds 4 for it: two three-component keys without tangents return 12
    // + 2 * 16 = 44 and count as 48.
    return uint32_t(12 + count * keySize);  // fits: count * keySize <= bytes left
  }

  // Reads list entries while the chunk has bytes left; at most 255.
  template <class T, class F>
  static void ReadList(TCursor& c, std::vector<T>& list, F readEntry) {
    // Built aside and moved in at the end, so an error in any entry leaves the model's list as it
    // was.
    std::vector<T> entries;
    while (c.Left() >= 1) {
      if (entries.size() == MaxListEntries) RaiseRangeError();
      // An entry starts from its defaults, which is what tracks missing from the file keep.
      entries.emplace_back();
      readEntry(entries.back());
    }
    list = std::move(entries);
  }

  // Node head; returns the bytes it took (96 plus 4 and the track for each track).
  static int64_t ReadNode(TCursor& c, NodeChunk& node) {
    const uint32_t size = c.InclusiveSize();
    node.Name = c.Text(80, MdxNameLength);
    node.ObjectId = c.I32();
    node.ParentId = c.I32();
    node.Flags = c.I32();
    // Size 4, name 80 and three numbers of 4 each. With a translation track of one key without
    // tangents, the node comes to 96 + 4 + 12 + 16 = 128.
    int64_t used = 96;
    for (int tried = 0; tried < 4 && used < int64_t(size); ++tried) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KGTR"))
        used += 4 + Track_(c, node.Translation);
      else if (tag == Tag("KGRT"))
        used += 4 + Track_(c, node.Rotation);
      else if (tag == Tag("KGSC"))
        used += 4 + Track_(c, node.Scaling);
      else {
        // Without this step back, the caller's next field would start four bytes late.
        c.Pos -= 4;  // the tag belongs to what follows the node
        break;
      }
    }
    // The bytes really read, not the size field: callers subtract this from their entry's size.
    return used;
  }

  void ReadChunk(uint32_t tag, TCursor& c) {
    switch (tag) {
      case Tag("VERS"): Model.Version = c.I32(); break;
      case Tag("MODL"): ReadModelInfo(c); break;
      case Tag("SEQS"): ReadSequences(c); break;
      case Tag("GLBS"): c.Bulk(Model.GlobalSequences, uint32_t(c.Left() / 4)); break;
      case Tag("TEXS"): ReadTextures(c); break;
      // Division rounds down: 30 bytes give two points, and Read skips the other 6.
      case Tag("PIVT"): c.Bulk(Model.PivotPoints, uint32_t(c.Left() / 12)); break;
      case Tag("MTLS"): ReadList(c, Model.Materials, [&](MaterialChunk& m) { ReadMaterial(c, m); }); break;
      case Tag("TXAN"):
        ReadList(c, Model.TextureAnimations, [&](TextureAnimationChunk& a) { ReadTextureAnimation(c, a); });
        break;
      case Tag("GEOS"): ReadList(c, Model.Geosets, [&](GeosetChunk& g) { ReadGeoset(c, g); }); break;
      case Tag("GEOA"):
        ReadList(c, Model.GeosetAnimations, [&](GeosetAnimationChunk& a) { ReadGeosetAnimation(c, a); });
        break;
      case Tag("BONE"):
        // A bone has no size of its own around the node; the two ids follow directly after the
        // node's tracks.
        ReadList(c, Model.Bones, [&](BoneChunk& b) {
          ReadNode(c, b.Node);
          b.GeosetId = c.I32();
          b.GeosetAnimationId = c.I32();
        });
        break;
      case Tag("HELP"): ReadList(c, Model.Helpers, [&](NodeChunk& n) { ReadNode(c, n); }); break;
      case Tag("LITE"): ReadList(c, Model.Lights, [&](LightChunk& l) { ReadLight(c, l); }); break;
      case Tag("ATCH"): ReadList(c, Model.Attachments, [&](AttachmentChunk& a) { ReadAttachment(c, a); }); break;
      case Tag("PREM"):
        ReadList(c, Model.ParticleEmitters, [&](ParticleEmitterChunk& e) { ReadParticleEmitter(c, e); });
        break;
      case Tag("PRE2"):
        ReadList(c, Model.ParticleEmitters2, [&](Particleemitter2Chunk& e) { ReadParticleEmitter2(c, e); });
        break;
      case Tag("RIBB"):
        ReadList(c, Model.RibbonEmitters, [&](RibbonEmitterChunk& e) { ReadRibbonEmitter(c, e); });
        break;
      case Tag("EVTS"): ReadList(c, Model.EventObjects, [&](EventObjectChunk& e) { ReadEventObject(c, e); }); break;
      case Tag("CAMS"): ReadList(c, Model.Cameras, [&](CameraChunk& cam) { ReadCamera(c, cam); }); break;
      case Tag("CLID"):
        ReadList(c, Model.CollisionShapes, [&](CollisionShapeChunk& s) { ReadCollisionShape(c, s); });
        break;
      default: break;  // kept by nobody (sounds ...): skipped by its size
    }
  }

  // The fields add up to 80 + 260 + 4 + 12 + 12 + 4 = 372 bytes. Read continues where this stops,
  // so a field added or dropped here would shift all the chunks after it.
  void ReadModelInfo(TCursor& c) {
    Model.Name = c.Text(80, MdxNameLength);
    Model.AnimationFileName = c.Text(260, MdxPathLength);
    Model.BoundsRadius = c.F32();
    Model.MinimumExtent = c.Vec3();
    Model.MaximumExtent = c.Vec3();
    Model.BlendTime = c.I32();
  }

  void ReadSequences(TCursor& c) {
    // Records have a fixed length of 80 + 7 * 4 + 2 * 12 = 132 bytes, so the chunk's size gives
    // their number: 300 bytes make two records, with 36 left unread.
    std::vector<SequenceChunk> list(c.Left() / 132);
    for (SequenceChunk& s : list) {
      s.Name = c.Text(80, MdxNameLength);
      s.IntervalStart = c.I32();
      s.IntervalEnd = c.I32();
      s.MoveSpeed = c.F32();
      s.Flags = c.I32();
      s.Rarity = c.F32();
      s.SyncPoint = c.I32();
      s.BoundsRadius = c.F32();
      s.MinimumExtent = c.Vec3();
      s.MaximumExtent = c.Vec3();
    }
    Model.Sequences = std::move(list);
  }

  void ReadTextures(TCursor& c) {
    // 4 + 260 + 4 bytes for each record.
    std::vector<TextureChunk> list(c.Left() / 268);
    for (TextureChunk& t : list) {
      t.ReplaceableId = c.I32();
      t.Path = c.Text(260, MdxPathLength);
      t.Flags = c.I32();
    }
    Model.Textures = std::move(list);
  }

  void ReadMaterial(TCursor& c, MaterialChunk& m) {
    const int64_t size = c.InclusiveSize();
    m.PriorityPlane = c.I32();
    m.Flags = c.I32();
    // The 12 bytes are the size, the plane and the flags; a material that ends there has no
    // layers.
    if (c.Left() < 1 || size - 12 < 1) return;
    if (c.U32() != Tag("LAYS")) return;  // the tag is consumed all the same
    // 28 is the least a layer takes, its size and six fields, so the count is checked against the
    // chunk before the layers are allocated.
    const uint32_t count = c.Count(28);
    m.Layers.resize(count);
    for (LayerChunk& l : m.Layers) {
      int64_t left = c.InclusiveSize();
      l.FilterMode = c.I32();
      l.ShadingFlags = c.I32();
      l.TextureId = c.I32();
      l.TextureAnimationId = c.I32();
      l.CoordId = c.I32();
      l.Alpha = c.F32();
      left -= 28;
      // The layer's own size tells whether a track follows. In a layer of 52 bytes, 24 remain
      // after the fixed part; an alpha track with one key without tangents takes 4 + 12 + 8 = 24,
      // and the loop ends.
      for (int i = 0; i < 2 && c.Left() >= 1 && left >= 1; ++i) {
        const uint32_t tag = c.U32();
        if (tag == Tag("KMTA"))
          left -= 4 + Track_(c, l.AlphaTrack);
        else if (tag == Tag("KMTF"))
          left -= 4 + Track_(c, l.TextureIdTrack, true);
        else
          Refuse("MTLS");
      }
    }
  }

  void ReadTextureAnimation(TCursor& c, TextureAnimationChunk& a) {
    // The size counts its own four bytes, which are already read.
    int64_t left = int64_t(c.InclusiveSize()) - 4;
    for (int i = 0; i < 3 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KTAT"))
        left -= 4 + Track_(c, a.Translation);
      else if (tag == Tag("KTAR"))
        left -= 4 + Track_(c, a.Rotation);
      else if (tag == Tag("KTAS"))
        left -= 4 + Track_(c, a.Scaling);
      else
        Refuse("TXAN");
    }
  }

  // Positional: sub-tags are read and not checked.
  static void ReadGeoset(TCursor& c, GeosetChunk& g) {
    // The size is read for its range check alone; the counts of the arrays below decide where the
    // geoset ends.
    c.InclusiveSize();
    c.Skip(4);  // VRTX
    c.Bulk(g.Vertices, c.Count(12));
    c.Skip(4);  // NRMS
    c.Bulk(g.Normals, c.Count(12));
    c.Skip(4);  // PTYP
    c.Bulk(g.FaceTypeGroups, c.Count(4));
    c.Skip(4);  // PCNT
    c.Bulk(g.FaceGroupCounts, c.Count(4));
    c.Skip(4);  // PVTX: a count of indices, read as whole triangles
    const uint32_t indices = c.Size();
    // The count is of indices, while Bulk copies triangles of three 16-bit indices: 36 indices are
    // 12 triangles, or 72 bytes.
    if (uint64_t(indices / 3) * 6 > c.Left()) RaiseRangeError();
    c.Bulk(g.Triangles, indices / 3);
    c.Skip(4);  // GNDX
    c.Bulk(g.VertexGroups, c.Count(1));
    c.Skip(4);  // MTGC
    c.Bulk(g.MatrixGroupCounts, c.Count(4));
    c.Skip(4);  // MATS
    c.Bulk(g.MatrixIndices, c.Count(4));
    g.MaterialId = c.I32();
    g.SelectionGroup = c.I32();
    g.SelectionFlags = c.I32();
    g.BoundsRadius = c.F32();
    g.MinimumExtent = c.Vec3();
    g.MaximumExtent = c.Vec3();
    const uint32_t extents = c.Count(28);
    // Each round overwrites the same three fields, so the last extent is the one kept. The others
    // must still be read to reach the texture coordinates.
    for (uint32_t i = 0; i < extents; ++i) {
      g.ExtentBoundsRadius = c.F32();
      g.ExtentMinimum = c.Vec3();
      g.ExtentMaximum = c.Vec3();
    }
    c.Skip(4);  // UVAS
    g.TextureCoordinateSetCount = c.I32();
    c.Skip(4);  // UVBS: only the first set is read
    c.Bulk(g.TextureCoordinates, c.Count(8));

    // Matrix group k takes the next MatrixGroupCounts[k] matrix indices.
    g.MatrixGroups.resize(g.MatrixGroupCounts.size());
    // Where the next group starts in MatrixIndices. Counts {2, 1} over indices {5, 7, 9} give the
    // groups {5, 7} and {9}.
    size_t next = 0;
    for (size_t k = 0; k < g.MatrixGroupCounts.size(); ++k) {
      const int32_t n = g.MatrixGroupCounts[k];
      // The sign is tested before the cast, which would turn a negative count into a huge one.
      // This check also keeps next within the array, so the subtraction cannot wrap.
      if (n < 0 || size_t(n) > g.MatrixIndices.size() - next) RaiseRangeError();
      g.MatrixGroups[k].assign(g.MatrixIndices.begin() + next, g.MatrixIndices.begin() + next + n);
      next += size_t(n);
    }
  }

  void ReadGeosetAnimation(TCursor& c, GeosetAnimationChunk& a) {
    int64_t left = c.InclusiveSize();
    a.Alpha = c.F32();
    a.Flags = c.I32();
    a.Color = c.Vec3();
    a.GeosetId = c.I32();
    // Size, alpha, flags, colour and geoset id: 4 + 4 + 4 + 12 + 4.
    left -= 28;
    for (int i = 0; i < 3 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KGAO"))
        left -= 4 + Track_(c, a.AlphaTrack);
      else if (tag == Tag("KGAC"))
        left -= 4 + Track_(c, a.ColorTrack);
      else
        Refuse("GEOA");
    }
  }

  void ReadLight(TCursor& c, LightChunk& l) {
    int64_t left = c.InclusiveSize();
    // Takes off the node and the fixed part before the latter is read: the entry's size field 4,
    // five single numbers 20 and two colours 24 make 48. What remains belongs to the tracks.
    left -= ReadNode(c, l.Node) + 48;
    l.Type = c.I32();
    l.AttenuationStart = c.U32();
    l.AttenuationEnd = c.U32();
    l.Color = c.Vec3();
    l.Intensity = c.F32();
    l.AmbientColor = c.Vec3();
    l.AmbientIntensity = c.F32();
    for (int i = 0; i < 6 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KLAV"))
        left -= 4 + Track_(c, l.Visibility);
      else if (tag == Tag("KLAC"))
        left -= 4 + Track_(c, l.ColorTrack);
      else if (tag == Tag("KLAI"))
        left -= 4 + Track_(c, l.IntensityTrack);
      else if (tag == Tag("KLBC"))
        left -= 4 + Track_(c, l.AmbientColorTrack);
      else if (tag == Tag("KLBI"))
        left -= 4 + Track_(c, l.AmbientIntensityTrack);
      else
        Refuse("LITE");
    }
  }

  static void ReadAttachment(TCursor& c, AttachmentChunk& a) {
    int64_t left = c.InclusiveSize();
    // The 268 bytes are the entry's size 4, the path 260 and the id 4.
    left -= ReadNode(c, a.Node) + 268;
    a.Path = c.Text(260, MdxPathLength);
    a.AttachmentId = c.I32();
    if (c.Left() < 1 || left < 1) return;
    if (c.U32() == Tag("KATV")) Track_(c, a.Visibility);  // any other tag ends the entry, consumed
  }

  static void ReadParticleEmitter(TCursor& c, ParticleEmitterChunk& e) {
    int64_t left = c.InclusiveSize();
    // Size 4, four numbers 16, path 260 and two numbers 8 make 288.
    left -= ReadNode(c, e.Node) + 288;
    e.EmissionRate = c.F32();
    e.Gravity = c.F32();
    e.Longitude = c.F32();
    e.Latitude = c.F32();
    e.SpawnModelPath = c.Text(260, MdxPathLength);
    e.LifeSpan = c.F32();
    e.InitialVelocity = c.F32();
    if (c.Left() < 1 || left < 1) return;
    // Another tag is consumed without an error, unlike in the decoders that call Refuse.
    if (c.U32() == Tag("KPEV")) Track_(c, e.Visibility);
  }

  void ReadParticleEmitter2(TCursor& c, Particleemitter2Chunk& e) {
    int64_t left = c.InclusiveSize();
    // Size 4, fourteen numbers 56, three colours 36, three alpha bytes 3, scaling 12, four triples
    // 48 and four closing numbers 16 make 175. The alphas are single bytes, so what follows them
    // is not aligned to four.
    left -= ReadNode(c, e.Node) + 175;
    e.Speed = c.F32();
    e.Variation = c.F32();
    e.Latitude = c.F32();
    e.Gravity = c.F32();
    e.LifeSpan = c.F32();
    e.EmissionRate = c.F32();
    e.Width = c.F32();
    e.Length = c.F32();
    e.FilterMode = c.I32();
    e.Rows = c.I32();
    e.Columns = c.I32();
    e.HeadOrTail = c.I32();
    e.TailLength = c.F32();
    e.Time = c.F32();
    for (TVector3& v : e.SegmentColor) v = c.Vec3();
    for (uint8_t& a : e.SegmentAlpha) a = c.U8();
    e.SegmentScaling = c.Vec3();
    // The order of this list is the order in the file.
    for (int32_t* triple : {e.HeadInterval, e.HeadDecayInterval, e.TailInterval, e.TailDecayInterval})
      for (int i = 0; i < 3; ++i) triple[i] = c.I32();
    e.TextureId = c.I32();
    e.Squirt = c.I32();
    e.PriorityPlane = c.I32();
    e.ReplaceableId = c.I32();
    // A tag's place here is its track's index in Tracks: KP2E fills Tracks[1]. Reordering the
    // table would move the tracks for whoever reads them by index.
    static constexpr uint32_t Slots[5] = {Tag("KP2V"), Tag("KP2E"), Tag("KP2W"), Tag("KP2N"), Tag("KP2S")};
    for (int i = 0; i < 6 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      int slot = 0;
      while (slot < 5 && Slots[slot] != tag) ++slot;
      // Must come before Tracks is indexed, as 5 means that no tag matched; Refuse does not
      // return.
      if (slot == 5) Refuse("PRE2");
      left -= 4 + Track_(c, e.Tracks[slot]);
    }
  }

  void ReadRibbonEmitter(TCursor& c, RibbonEmitterChunk& e) {
    int64_t left = c.InclusiveSize();
    // Size 4, three numbers 12, colour 12 and seven numbers 28 make 56.
    left -= ReadNode(c, e.Node) + 56;
    e.HeightAbove = c.F32();
    e.HeightBelow = c.F32();
    e.Alpha = c.F32();
    e.Color = c.Vec3();
    e.LifeSpan = c.F32();
    e.TextureSlot = c.I32();
    e.EmissionRate = c.I32();
    e.Rows = c.I32();
    e.Columns = c.I32();
    e.MaterialId = c.I32();
    e.Gravity = c.F32();
    for (int i = 0; i < 4 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KRVS"))
        left -= 4 + Track_(c, e.Visibility);
      else if (tag == Tag("KRHA"))
        left -= 4 + Track_(c, e.HeightAboveTrack);
      else if (tag == Tag("KRHB"))
        left -= 4 + Track_(c, e.HeightBelowTrack);
      else
        Refuse("RIBB");
    }
  }

  static void ReadEventObject(TCursor& c, EventObjectChunk& e) {
    ReadNode(c, e.Node);
    // An event object may be the chunk's last bytes with no times after its node; the list then
    // stays empty.
    if (c.Left() < 1) return;
    if (c.U32() != Tag("KEVT")) return;  // consumed
    const uint32_t count = c.Size();
    e.GlobalSequenceId = c.I32();
    // The sequence id lies between the count and the times, so the check waits until the id is
    // read; Count would take the id's four bytes for room.
    if (uint64_t(count) * 4 > c.Left()) RaiseRangeError();
    c.Bulk(e.Times, count);
  }

  void ReadCamera(TCursor& c, CameraChunk& cam) {
    int64_t left = c.InclusiveSize();
    cam.Name = c.Text(80, MdxNameLength);
    cam.Position = c.Vec3();
    cam.FieldOfView = c.U32();
    cam.FarClip = c.U32();
    cam.NearClip = c.U32();
    cam.TargetPosition = c.Vec3();
    // Size 4, name 80, two positions 24 and three numbers 12.
    left -= 120;
    for (int i = 0; i < 4 && c.Left() >= 1 && left >= 1; ++i) {
      const uint32_t tag = c.U32();
      if (tag == Tag("KCTR"))
        left -= 4 + Track_(c, cam.Translation);
      else if (tag == Tag("KTTR"))
        left -= 4 + Track_(c, cam.TargetTranslation);
      else if (tag == Tag("KCRL"))
        left -= 4 + Track_(c, cam.Rotation);
      else
        Refuse("CAMS");
    }
  }

  static void ReadCollisionShape(TCursor& c, CollisionShapeChunk& s) {
    ReadNode(c, s.Node);
    s.Type = c.I32();
    s.Vertex1 = c.Vec3();
    // The type sets the entry's length: after the node, type 0 takes 28 bytes, type 2 takes 20 and
    // the others 16. A wrong choice here would misplace the entries that follow.
    if (s.Type == 0) s.Vertex2 = c.Vec3();
    if (s.Type == 2) s.Radius = c.F32();
  }
};

}  // namespace

// The bytes are needed only during the call, as the model gets copies. The model is not cleared
// first: what it held for chunks absent from the file stays.
void ReadMdx(const uint8_t* data, size_t size, const std::string& path, MdxModel& model) {
  TMdxReader(path, model).Read(data, size);
}

void LoadMdx(const std::string& path, MdxModel& model) {
  const std::optional<std::vector<uint8_t>> file = ReadWholeFile(path);
  if (!file) WriteLog("File does not exist : " + path, 2);  // level 2 raises
  const std::vector<uint8_t>& bytes = file.value();
  // Read makes the same test for direct callers of ReadMdx; testing here first sends the message
  // for a wrong file through the log.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MDLX", 4) != 0) WriteLog("Not a Warcraft 3 Mdx : " + path, 2);
  ReadMdx(bytes.data(), bytes.size(), path, model);
}
