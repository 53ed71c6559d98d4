// The MDX reader on small files written by the fixture writers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "AssetFixture.h"
#include "assets/FModel.h"
#include "base/FLogs.h"
#include "support/TempDir.h"

using namespace fixture;

namespace {

// Small MDX files are put together in memory from the fixture writers, and the tests compare what
// the reader puts into an MdxModel, or the text of the error it raises, with values worked out by
// hand. Parse hands the bytes to ReadMdx under the fixed name Models/t.mdx, which is why the
// expected messages end in that name. ParseError goes through Parse and turns an exception into
// its text, so one table can hold many broken files. The LoadMdx tests write real files under a
// TempWorkDir instead and open the log before loading.
MdxModel Parse(const std::string& bytes) {
  MdxModel m;
  ReadMdx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "Models/t.mdx", m);
  return m;
}

// The message of the error that parsing raises, "" when it raises none.
std::string ParseError(const std::string& bytes) {
  // Catching std::exception lets one helper serve both the reader's own messages and the plain
  // "Range check error". An empty result means that the file was accepted.
  try {
    Parse(bytes);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Builds a track of one-component keys. The tangents are the value plus 10 and plus 20, so a key
// of 1 carries 11 and 21, and a reader that mixes up the three numbers is noticed.
Bytes Keys1(const char* tag, int32_t type, const std::vector<std::pair<int32_t, float>>& keys) {
  std::vector<Key> ks;
  for (auto [t, v] : keys) ks.push_back({t, {v}, {v + 10}, {v + 20}});
  return Track(tag, type, ks);
}

TEST(MdxReader, MagicOnlyGivesAnEmptyModel) {
  // The four magic bytes are a complete file: with no chunk after them the reader stops without an
  // error and the model keeps its defaults.
  const MdxModel m = Parse("MDLX");
  EXPECT_EQ(m.Version, 0);
  EXPECT_TRUE(m.Name.empty());
  EXPECT_TRUE(m.Sequences.empty());
  EXPECT_TRUE(m.Textures.empty());
  EXPECT_TRUE(m.Materials.empty());
  EXPECT_TRUE(m.Geosets.empty());
  EXPECT_TRUE(m.GeosetAnimations.empty());
  EXPECT_TRUE(m.Bones.empty());
  EXPECT_TRUE(m.PivotPoints.empty());
  EXPECT_TRUE(m.CollisionShapes.empty());
}

TEST(MdxReader, LoadMdxRefusesAMissingFileAndAWrongMagicWithALoggedError) {
  // The directory is set up first because the paths below are relative, and the log is opened
  // before the loads because each error is looked up in it afterwards.
  TempWorkDir dir;
  OpenLog();
  WriteFileBytes("Models/bad.mdx", "MDLZ....");
  WriteFileBytes("Models/short.mdx", "MD");
  // Models exists as a directory once the two files are written, yet it is reported like a missing
  // file. A file of two bytes, too short for the magic, gets the same message as one with a wrong
  // magic.
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"Models/none.mdx", "File does not exist : Models/none.mdx"},
      {"Models", "File does not exist : Models"},
      {"Models/bad.mdx", "Not a Warcraft 3 Mdx : Models/bad.mdx"},
      {"Models/short.mdx", "Not a Warcraft 3 Mdx : Models/short.mdx"},
  };
  for (const auto& c : cases) {
    MdxModel m;
    try {
      LoadMdx(c.path, m);
      // Reached only when LoadMdx returns normally. Without it an accepted file would skip the
      // message check in the handler.
      ADD_FAILURE() << c.path << " loaded";
    } catch (const TLogError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The line break is part of the searched text, so the logged line has to end right after the
    // message.
    EXPECT_NE(ReadFileBytes(LogFileName).find(std::string(" Error: ") + c.message + "\r\n"), std::string::npos)
        << c.message;
  }
}

TEST(MdxReader, LoadMdxReadsTheFile) {
  TempWorkDir dir;
  OpenLog();
  WriteFileBytes("Models/v.mdx", Mdx({Chunk("VERS", Bytes().i32(800))}));
  MdxModel m;
  LoadMdx("Models/v.mdx", m);
  EXPECT_EQ(m.Version, 800);
}

TEST(MdxReader, LoadMdxOpensADataNameWrittenWithBackslashes) {
  TempWorkDir dir;
  OpenLog();
  WriteFileBytes("Models/Doodads/v.mdx", Mdx({Chunk("VERS", Bytes().i32(800))}));
  MdxModel m;
  // The file was written with forward slashes, so the load succeeds only if the backslashes are
  // converted before opening.
  ASSERT_NO_THROW(LoadMdx("Models\\Doodads\\v.mdx", m));
  EXPECT_EQ(m.Version, 800);
  try {  // a message names the file as the data wrote it
    LoadMdx("Models\\Doodads\\none.mdx", m);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const TLogError& e) {
    EXPECT_STREQ(e.what(), "File does not exist : Models\\Doodads\\none.mdx");
  }
}

TEST(MdxReader, VersionAndModelInfo) {
  const Bytes modl =
      Bytes().text("Zergling", 80).text("anim.mda", 260).f32(42.5f).floats({-1, -2, -3, 4, 5, 6}).i32(150);
  // Checks the hand-built record itself: 80 + 260 + 4 + 24 + 4 = 372 bytes. A slip here would
  // otherwise look like a reader error.
  ASSERT_EQ(modl.size(), 372u);
  const MdxModel m = Parse(Mdx({Chunk("VERS", Bytes().i32(800)), Chunk("MODL", modl)}));
  EXPECT_EQ(m.Version, 800);
  EXPECT_EQ(m.Name, "Zergling");
  EXPECT_EQ(m.AnimationFileName, "anim.mda");
  EXPECT_FLOAT_EQ(m.BoundsRadius, 42.5f);
  // The six extent floats are the minimum followed by the maximum, so -3 is the third of them and
  // 4 the fourth.
  EXPECT_FLOAT_EQ(m.MinimumExtent.z, -3);
  EXPECT_FLOAT_EQ(m.MaximumExtent.x, 4);
  EXPECT_EQ(m.BlendTime, 150);
}

// The model record of the MODL chunk: 372 bytes.
Bytes ModelRecord() {
  return Bytes().text("Zergling", 80).text("anim.mda", 260).f32(42.5f).floats({-1, -2, -3, 4, 5, 6}).i32(150);
}

TEST(MdxReader, VersionAndModelRecordDoNotConsultTheirSizeFields) {
  // The version is one 32-bit value and the model record has its fixed 372
  // bytes, whatever the chunk header says; the next chunk starts right after.
  const Bytes sequences = Chunk("SEQS", Sequence("Walk", 100, 900));
  // The sizes lie below, at and above the real lengths. 0x7FFFFFFF is the largest one with the top
  // bit clear; the next test shows 0x80000000 being refused.
  for (const uint32_t size : {0u, 1u, 3u, 5u, 7u, 372u, 1000u, 0x7FFFFFFFu}) {
    // Without the sequences the file ends exactly at the last byte of the record. With them, the
    // SEQS chunk is found only if the reader moved on by 4 and 372 bytes and not by the size
    // field.
    for (const bool more : {false, true}) {
      const std::string file = Bytes()
                                   .tag("MDLX")
                                   .tag("VERS")
                                   .u32(size)
                                   .i32(800)
                                   .tag("MODL")
                                   .u32(size)
                                   .raw(ModelRecord())
                                   .raw(more ? sequences : Bytes())
                                   .s;
      MdxModel m;
      // The model is declared outside the macro so that the checks below can still use it.
      ASSERT_NO_THROW(m = Parse(file)) << "size field " << size;
      EXPECT_EQ(m.Version, 800) << size;
      EXPECT_EQ(m.Name, "Zergling") << size;
      EXPECT_EQ(m.AnimationFileName, "anim.mda") << size;
      EXPECT_EQ(m.BlendTime, 150) << size;
      ASSERT_EQ(m.Sequences.size(), more ? 1u : 0u) << size;
      if (more) EXPECT_EQ(m.Sequences[0].IntervalEnd, 900) << size;
    }
  }
}

TEST(MdxReader, AFileEndingInsideTheVersionOrTheModelRecordIsRefused) {
  const std::string record = ModelRecord().s;
  // The first six files run out of bytes inside the value or the record, and the error names the
  // chunk whatever the size field claims. The last two hold complete data but have the top bit of
  // the size set: the size is not used as a length, yet its range is still checked.
  const struct {
    const char* what;
    std::string file;
    std::string message;
  } cases[] = {
      {"VERS size 0, no value", Bytes().tag("MDLX").tag("VERS").u32(0).s,
       "Unexpected end of chunk VERS : Models/t.mdx"},
      {"VERS size 4, three bytes", Bytes().tag("MDLX").tag("VERS").u32(4).u16(800).u8(0).s,
       "Unexpected end of chunk VERS : Models/t.mdx"},
      {"VERS size 1000, two bytes", Bytes().tag("MDLX").tag("VERS").u32(1000).u16(800).s,
       "Unexpected end of chunk VERS : Models/t.mdx"},
      {"MODL size 0, no record", Bytes().tag("MDLX").tag("MODL").u32(0).s,
       "Unexpected end of chunk MODL : Models/t.mdx"},
      {"MODL size 0, cut inside the name", Bytes().tag("MDLX").tag("MODL").u32(0).raw(record.substr(0, 40)).s,
       "Unexpected end of chunk MODL : Models/t.mdx"},
      {"MODL size 372, one byte short", Bytes().tag("MDLX").tag("MODL").u32(372).raw(record.substr(0, 371)).s,
       "Unexpected end of chunk MODL : Models/t.mdx"},
      {"MODL size 2^31", Bytes().tag("MDLX").tag("MODL").u32(0x80000000u).raw(record).s, "Range check error"},
      {"VERS size 2^32 - 1", Bytes().tag("MDLX").tag("VERS").u32(0xFFFFFFFFu).i32(800).s, "Range check error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.file), c.message) << c.what;
}

TEST(MdxReader, TextFieldsStopAtTheFirstZeroAndAreCut) {
  // A name filling its 80 bytes has no zero: 80 characters. A path filling
  // its 260 bytes is cut to 255.
  const std::string name80(80, 'n'), path260(260, 'p');
  // The 32 zero bytes stand for the rest of the MODL record: radius 4, extents 24 and blend time
  // 4. The texture path is built with an explicit length of 3, since a plain literal would end at
  // its zero and never put the b into the file.
  const MdxModel m = Parse(Mdx({Chunk("MODL", Bytes().text(name80, 80).text(path260, 260).raw(std::string(32, '\0'))),
                                Chunk("TEXS", Texture(0, std::string("a\0b", 3)))}));
  EXPECT_EQ(m.Name, name80);
  EXPECT_EQ(m.AnimationFileName, std::string(255, 'p'));
  EXPECT_EQ(m.Textures.at(0).Path, "a");
}

TEST(MdxReader, FixedSizeChunksTakeSizeDivEntrySizeEntries) {
  // The entry count is the chunk size divided by the entry size, rounded down: 264 / 132 is 2, 263
  // / 132 is 1, 131 / 132 is 0, and 11 / 4 is 2 with three bytes left over. The entry column only
  // documents the division; the test doesn't compute with it.
  const struct {
    const char* tag;
    size_t entry;
    size_t bytes;
    size_t expected;
  } cases[] = {
      {"SEQS", 132, 264, 2}, {"SEQS", 132, 263, 1}, {"SEQS", 132, 131, 0}, {"TEXS", 268, 536, 2},
      {"TEXS", 268, 535, 1}, {"GLBS", 4, 11, 2},    {"PIVT", 12, 36, 3},   {"PIVT", 12, 0, 0},
  };
  for (const auto& c : cases) {
    const MdxModel m = Parse(Mdx({Chunk(c.tag, Bytes().raw(std::string(c.bytes, '\0')))}));
    size_t got = 0;
    // strcmp gives 0 for equal texts, so exactly one of these four lines sets the count for a
    // case.
    if (!std::strcmp(c.tag, "SEQS")) got = m.Sequences.size();
    if (!std::strcmp(c.tag, "TEXS")) got = m.Textures.size();
    if (!std::strcmp(c.tag, "GLBS")) got = m.GlobalSequences.size();
    if (!std::strcmp(c.tag, "PIVT")) got = m.PivotPoints.size();
    EXPECT_EQ(got, c.expected) << c.tag << " of " << c.bytes << " bytes";
  }
}

TEST(MdxReader, FixedSizeChunkFieldsAndLeftoverBytesSkipped) {
  // The SEQS chunk carries 131 stray bytes after its two entries; the chunk
  // after it is still found.
  const Bytes seqs = Sequence("Stand", 0, 1000).raw(Sequence("Walk", 1000, 3000)).raw(std::string(131, 'x'));
  const MdxModel m = Parse(Mdx({Chunk("SEQS", seqs), Chunk("GLBS", Bytes().i32(500).i32(700)),
                                Chunk("TEXS", Texture(1, "").raw(Texture(0, "Textures/Skin.blp", 3))),
                                Chunk("PIVT", Bytes().floats({1, 2, 3, 4, 5, 6})), Chunk("VERS", Bytes().i32(800))}));
  ASSERT_EQ(m.Sequences.size(), 2u);
  const SequenceChunk& walk = m.Sequences[1];
  EXPECT_EQ(walk.Name, "Walk");
  EXPECT_EQ(walk.IntervalStart, 1000);
  EXPECT_EQ(walk.IntervalEnd, 3000);
  // Sequence was given only a name and an interval, so the speed, radius and extents checked here
  // are values the writer fills in by itself.
  EXPECT_FLOAT_EQ(walk.MoveSpeed, 270.0f);
  EXPECT_FLOAT_EQ(walk.BoundsRadius, 50.0f);
  EXPECT_FLOAT_EQ(walk.MinimumExtent.y, -2);
  EXPECT_FLOAT_EQ(walk.MaximumExtent.z, 3);
  EXPECT_EQ(m.GlobalSequences, (std::vector<int32_t>{500, 700}));
  ASSERT_EQ(m.Textures.size(), 2u);
  EXPECT_EQ(m.Textures[0].ReplaceableId, 1);
  EXPECT_EQ(m.Textures[1].Path, "Textures/Skin.blp");
  EXPECT_EQ(m.Textures[1].Flags, 3);
  ASSERT_EQ(m.PivotPoints.size(), 2u);
  // A pivot point is three floats, so the second one starts at 4 and its y is 5.
  EXPECT_FLOAT_EQ(m.PivotPoints[1].y, 5);
  // VERS is the last chunk in the file, so this value is right only if every chunk before it was
  // left at its proper end.
  EXPECT_EQ(m.Version, 800);
}

TEST(MdxReader, UnknownChunksAreSkippedBySize) {
  // The version behind the 20 unknown bytes is found only if they are skipped by their size. The
  // empty FAFX at the end covers a size of 0 with nothing after it.
  const MdxModel m = Parse(
      Mdx({Chunk("SNDS", Bytes().raw(std::string(20, 'V'))), Chunk("VERS", Bytes().i32(800)), Chunk("FAFX", Bytes())}));
  EXPECT_EQ(m.Version, 800);
}

TEST(MdxReader, TracksKeepTangentsOnlyForHermiteAndBezier) {
  for (int32_t type : {0, 1, 2, 3}) {
    // The colour track directly follows the alpha track inside one animation. It is recognised
    // only if the alpha keys were read with the right length for their type, so a wrong key size
    // also fails the colour checks.
    const Bytes geoa = GeosetAnimation(0, Keys1("KGAO", type, {{0, 1.0f}, {500, 0.0f}})
                                              .raw(Track("KGAC", type, {{100, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}})));
    const MdxModel m = Parse(Mdx({Chunk("GEOA", geoa)}));
    ASSERT_EQ(m.GeosetAnimations.size(), 1u) << type;
    const Transformation1& alpha = m.GeosetAnimations[0].AlphaTrack;
    EXPECT_EQ(alpha.InterpolationType, type);
    EXPECT_EQ(alpha.GlobalSequenceId, -1);
    ASSERT_EQ(alpha.Keys.size(), 2u);
    EXPECT_EQ(alpha.Keys[1].Time, 500);
    EXPECT_FLOAT_EQ(alpha.Keys[0].Value, 1.0f);
    // Types 2 and 3 carry tangents. The first key has value 1, so its in-tangent is 1 + 10 = 11;
    // the second has value 0, so its out-tangent is 0 + 20 = 20. For types 0 and 1 the fields stay
    // at zero.
    const bool tangents = type > 1;
    EXPECT_FLOAT_EQ(alpha.Keys[0].InTan, tangents ? 11.0f : 0.0f) << type;
    EXPECT_FLOAT_EQ(alpha.Keys[1].OutTan, tangents ? 20.0f : 0.0f) << type;
    const Transformation3& color = m.GeosetAnimations[0].ColorTrack;
    ASSERT_EQ(color.Keys.size(), 1u);
    EXPECT_FLOAT_EQ(color.Keys[0].Value.z, 3);
    EXPECT_FLOAT_EQ(color.Keys[0].InTan.x, tangents ? 4.0f : 0.0f);
    EXPECT_FLOAT_EQ(color.Keys[0].OutTan.z, tangents ? 9.0f : 0.0f);
  }
}

TEST(MdxReader, GeosetAnimationFieldsAndRefusedSubTag) {
  // The first animation has no track at all, so its own size has to tell the reader that the next
  // bytes begin another animation and not a sub-tag.
  const MdxModel m = Parse(
      Mdx({Chunk("GEOA", GeosetAnimation(2, {}, 0.75f).raw(GeosetAnimation(3, Keys1("KGAO", 0, {{10, 1.0f}}))))}));
  ASSERT_EQ(m.GeosetAnimations.size(), 2u);
  EXPECT_FLOAT_EQ(m.GeosetAnimations[0].Alpha, 0.75f);
  EXPECT_EQ(m.GeosetAnimations[0].GeosetId, 2);
  EXPECT_TRUE(m.GeosetAnimations[0].AlphaTrack.Keys.empty());
  EXPECT_EQ(m.GeosetAnimations[1].GeosetId, 3);
  EXPECT_EQ(m.GeosetAnimations[1].AlphaTrack.Keys.size(), 1u);
  // A tag that is unknown at the top level is skipped, but an unknown one inside an animation ends
  // the load with an error naming the chunk.
  EXPECT_EQ(ParseError(Mdx({Chunk("GEOA", GeosetAnimation(0, Keys1("KGAX", 0, {{0, 1}})))})),
            "Error on loading GEOA : Models/t.mdx");
}

TEST(MdxReader, LayersWithAlphaAndTextureIdTracks) {
  const Bytes kmta = Keys1("KMTA", 1, {{0, 0.5f}});
  // The last argument makes the writer store the values as integers. Taken as float bits, a 3
  // would come out as about 4.2e-45, which the exact comparisons below would catch.
  const Bytes kmtf = Track("KMTF", 2, {{33, {3}, {4}, {5}}}, true);
  // The first layer has both tracks and the second only KMTF, so the texture track must be
  // accepted as the first sub-tag too. A second material follows to check where the first one
  // ends.
  const Bytes mtls = Material({Layer(2, 1, 0.25f, Bytes().raw(kmta).raw(kmtf)), Layer(0, 0, 1.0f, kmtf)}, 7, 16)
                         .raw(Material({Layer(1, 0, 1.0f)}));
  const MdxModel m = Parse(Mdx({Chunk("MTLS", mtls)}));
  ASSERT_EQ(m.Materials.size(), 2u);
  const MaterialChunk& mat = m.Materials[0];
  EXPECT_EQ(mat.PriorityPlane, 7);
  EXPECT_EQ(mat.Flags, 16);
  ASSERT_EQ(mat.Layers.size(), 2u);
  const LayerChunk& l = mat.Layers[0];
  EXPECT_EQ(l.FilterMode, 2);
  EXPECT_EQ(l.TextureId, 1);
  EXPECT_EQ(l.TextureAnimationId, -1);
  EXPECT_FLOAT_EQ(l.Alpha, 0.25f);
  ASSERT_EQ(l.AlphaTrack.Keys.size(), 1u);
  EXPECT_FLOAT_EQ(l.AlphaTrack.Keys[0].Value, 0.5f);
  ASSERT_EQ(l.TextureIdTrack.Keys.size(), 1u);
  EXPECT_EQ(l.TextureIdTrack.Keys[0].Time, 33);
  EXPECT_EQ(l.TextureIdTrack.Keys[0].Value, 3.0f);  // stored as the integer 3
  EXPECT_EQ(l.TextureIdTrack.Keys[0].InTan, 4.0f);
  EXPECT_EQ(l.TextureIdTrack.Keys[0].OutTan, 5.0f);
  EXPECT_TRUE(mat.Layers[1].AlphaTrack.Keys.empty());
  EXPECT_EQ(mat.Layers[1].TextureIdTrack.Keys.size(), 1u);
  EXPECT_EQ(m.Materials[1].Layers.size(), 1u);
}

TEST(MdxReader, ALayerReadsAtMostTwoSubTags) {
  // The first layer's size claims 20 bytes more than its two tracks: a third
  // sub-tag would be read from the second layer's head.
  const Bytes tracks = Bytes().raw(Keys1("KMTA", 0, {{0, 1.0f}})).raw(Track("KMTF", 0, {{0, {1}}}, true));
  std::string first = Layer(0, 0, 1.0f, tracks).s;
  // The size is stored low byte first, so adding 20 to the first byte raises the whole size by 20,
  // as long as that byte doesn't pass 255.
  first[0] = char(uint8_t(first[0]) + 20);
  // The material is put together by hand because Material would build its layers itself and leave
  // no way to pass in the altered one. Inclusive still gives the outer size correctly.
  const Bytes mtls = Inclusive(Bytes().i32(0).i32(0).tag("LAYS").u32(2).raw(first).raw(Layer(3, 1, 0.5f)));
  const MdxModel m = Parse(Mdx({Chunk("MTLS", mtls)}));
  ASSERT_EQ(m.Materials.size(), 1u);
  ASSERT_EQ(m.Materials[0].Layers.size(), 2u);
  EXPECT_EQ(m.Materials[0].Layers[0].AlphaTrack.Keys.size(), 1u);
  EXPECT_EQ(m.Materials[0].Layers[0].TextureIdTrack.Keys.size(), 1u);
  // These values come out only if the second layer is read right after the second track. Going by
  // the claimed size would start it 20 bytes too late, inside its own fields.
  EXPECT_EQ(m.Materials[0].Layers[1].FilterMode, 3);
  EXPECT_FLOAT_EQ(m.Materials[0].Layers[1].Alpha, 0.5f);
}

TEST(MdxReader, MaterialWithoutLayersAndRefusedLayerSubTag) {
  // Any other tag in the place of LAYS means a material without layers and is no error, unlike an
  // unknown sub-tag inside a layer, which is refused below.
  const Bytes noLays = Inclusive(Bytes().i32(1).i32(2).tag("XXXX"));
  const MdxModel m = Parse(Mdx({Chunk("MTLS", noLays)}));
  ASSERT_EQ(m.Materials.size(), 1u);
  EXPECT_EQ(m.Materials[0].PriorityPlane, 1);
  EXPECT_TRUE(m.Materials[0].Layers.empty());
  EXPECT_EQ(ParseError(Mdx({Chunk("MTLS", Material({Layer(0, 0, 1, Keys1("KMTX", 0, {{0, 1}}))}))})),
            "Error on loading MTLS : Models/t.mdx");
}

TEST(MdxReader, TextureAnimationsHaveTheirOwnSizes) {
  // The first animation leaves out the rotation and the second has nothing else, so each track
  // must be found by its tag and not by its position. Rotation keys have four components, the
  // other two kinds three.
  const Bytes anim1 = Inclusive(Track("KTAT", 1, {{0, {1, 2, 3}}}).raw(Track("KTAS", 0, {{5, {2, 2, 2}}})));
  const Bytes anim2 = Inclusive(Track("KTAR", 1, {{0, {0, 0, 0, 1}}, {100, {0, 0, 1, 0}}}));
  const MdxModel m = Parse(Mdx({Chunk("TXAN", Bytes().raw(anim1).raw(anim2))}));
  ASSERT_EQ(m.TextureAnimations.size(), 2u);
  EXPECT_EQ(m.TextureAnimations[0].Translation.Keys.size(), 1u);
  EXPECT_TRUE(m.TextureAnimations[0].Rotation.Keys.empty());
  EXPECT_FLOAT_EQ(m.TextureAnimations[0].Scaling.Keys.at(0).Value.y, 2);
  ASSERT_EQ(m.TextureAnimations[1].Rotation.Keys.size(), 2u);
  EXPECT_FLOAT_EQ(m.TextureAnimations[1].Rotation.Keys[1].Value.z, 1);
  // The track has no keys; the tag alone is enough for the refusal.
  EXPECT_EQ(ParseError(Mdx({Chunk("TXAN", Inclusive(Track("KTAX", 0, {})))})), "Error on loading TXAN : Models/t.mdx");
}

TEST(MdxReader, GeosetFields) {
  GeosetSpec g;
  g.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  g.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  g.indexCount = 7;  // two whole triangles
  g.indices = {0, 1, 2, 1, 3, 2};
  g.vertexGroups = {0, 0, 1, 1};
  // The counts cut the flat index list into groups: 2 takes 4 and 5, then 1 takes 6, giving {4, 5}
  // and {6}.
  g.matrixGroupCounts = {2, 1};
  g.matrixIndices = {4, 5, 6};
  g.materialId = 3;
  // The geoset keeps a single extent, so each record read replaces the one before, and the numbers
  // differ to show which one is left.
  g.extentRadii = {10, 20, 30};
  g.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
  const MdxModel m = Parse(Mdx({Chunk("GEOS", Geoset(g).raw(Geoset(GeosetSpec{})))}));
  ASSERT_EQ(m.Geosets.size(), 2u);
  const GeosetChunk& s = m.Geosets[0];
  ASSERT_EQ(s.Vertices.size(), 4u);
  EXPECT_FLOAT_EQ(s.Vertices[3].x, 1);
  EXPECT_FLOAT_EQ(s.Vertices[3].y, 1);
  EXPECT_EQ(s.Normals.size(), 4u);
  EXPECT_EQ(s.FaceTypeGroups, (std::vector<int32_t>{4}));
  EXPECT_EQ(s.FaceGroupCounts, (std::vector<int32_t>{3}));
  ASSERT_EQ(s.Triangles.size(), 2u);
  EXPECT_EQ(s.Triangles[1].a, 1);
  EXPECT_EQ(s.Triangles[1].b, 3);
  EXPECT_EQ(s.Triangles[1].c, 2);
  EXPECT_EQ(s.VertexGroups, (std::vector<uint8_t>{0, 0, 1, 1}));
  EXPECT_EQ(s.MatrixGroups, (std::vector<std::vector<int32_t>>{{4, 5}, {6}}));
  EXPECT_EQ(s.MaterialId, 3);
  EXPECT_FLOAT_EQ(s.BoundsRadius, 5);
  EXPECT_FLOAT_EQ(s.ExtentBoundsRadius, 30);  // the last of three
  EXPECT_FLOAT_EQ(s.ExtentMaximum.x, 30);
  EXPECT_EQ(s.TextureCoordinateSetCount, 1);
  ASSERT_EQ(s.TextureCoordinates.size(), 4u);
  EXPECT_FLOAT_EQ(s.TextureCoordinates[1].u, 1);
  EXPECT_FLOAT_EQ(s.TextureCoordinates[3].v, 1);
  EXPECT_TRUE(m.Geosets[1].Vertices.empty());
  // A default spec has no vertices but still writes one triangle, which shows that the second
  // geoset was really read.
  EXPECT_EQ(m.Geosets[1].Triangles.size(), 1u);
}

TEST(MdxReader, MatrixGroupsBeyondTheIndicesAreARangeError) {
  // The first list asks for 2 + 2 = 4 indices where only three exist; the second has a negative
  // count. Both must be stopped before any index outside the list is read.
  for (const auto& counts : {std::vector<int32_t>{2, 2}, std::vector<int32_t>{-1}}) {
    GeosetSpec g;
    g.matrixGroupCounts = counts;
    g.matrixIndices = {4, 5, 6};
    EXPECT_EQ(ParseError(Mdx({Chunk("GEOS", Geoset(g))})), "Range check error");
  }
}

TEST(MdxReader, NodesKeepOnlyTheTracksTheyCarry) {
  const Bytes rot = Track("KGRT", 1, {{0, {0, 0, 0, 1}}});
  const Bytes all = Bytes()
                        .raw(Track("KGTR", 1, {{0, {1, 2, 3}}}))
                        .raw(Track("KGRT", 1, {{0, {0, 0, 0, 1}}}))
                        .raw(Track("KGSC", 1, {{0, {2, 2, 2}}, {10, {1, 1, 1}}}));
  // The two integers of a bone stand behind its node and outside the node's own size. Root gets 0
  // and -1, Leg gets 2 and 3. A helper is a bare node with nothing behind it.
  const Bytes bones =
      Bytes().raw(Node("Root", 0, -1, 256, rot)).i32(0).i32(-1).raw(Node("Leg", 1, 0, 256, all)).i32(2).i32(3);
  const MdxModel m = Parse(Mdx({Chunk("BONE", bones), Chunk("HELP", Node("Help", 5, -1, 0))}));
  ASSERT_EQ(m.Bones.size(), 2u);
  const NodeChunk& root = m.Bones[0].Node;
  EXPECT_EQ(root.Name, "Root");
  EXPECT_EQ(root.ParentId, -1);
  EXPECT_EQ(root.Flags, 256);
  EXPECT_TRUE(root.Translation.Keys.empty());
  EXPECT_EQ(root.Rotation.Keys.size(), 1u);
  EXPECT_TRUE(root.Scaling.Keys.empty());
  EXPECT_EQ(m.Bones[0].GeosetId, 0);
  EXPECT_EQ(m.Bones[0].GeosetAnimationId, -1);
  const BoneChunk& leg = m.Bones[1];
  EXPECT_EQ(leg.Node.ObjectId, 1);
  EXPECT_FLOAT_EQ(leg.Node.Translation.Keys.at(0).Value.z, 3);
  EXPECT_EQ(leg.Node.Scaling.Keys.size(), 2u);
  EXPECT_EQ(leg.GeosetId, 2);
  EXPECT_EQ(leg.GeosetAnimationId, 3);
  ASSERT_EQ(m.Helpers.size(), 1u);
  EXPECT_EQ(m.Helpers[0].Name, "Help");
  EXPECT_EQ(m.Helpers[0].ObjectId, 5);
}

// The light's size encloses the node, which has a size of its own, the fixed fields and then the
// tracks. The attenuation limits are written as integers while the colours and intensities are
// floats.
Bytes LightBody(const Bytes& tracks) {
  return Inclusive(Bytes()
                       .raw(Node("Light", 1, -1, 512))
                       .i32(1)
                       .u32(80)
                       .u32(200)
                       .floats({1, 0.5f, 0.25f})
                       .f32(2)
                       .floats({0.1f, 0.2f, 0.3f})
                       .f32(0.5f)
                       .raw(tracks));
}

TEST(MdxReader, LightsAttachmentsAndEmitters) {
  const Bytes lite = LightBody(Keys1("KLAV", 0, {{0, 1}}).raw(Track("KLBC", 1, {{0, {1, 1, 1}}})));
  const Bytes atch = Inclusive(
      Bytes().raw(Node("Origin", 2, -1, 2048)).text("", 260).i32(4).raw(Keys1("KATV", 0, {{0, 1}, {100, 0}})));
  // Two emitters with different paths go into one chunk, so the second is right only if the reader
  // continues exactly at the end of the first.
  auto prem = [](const std::string& path) {
    return Inclusive(
        Bytes().raw(Node("Emitter", 3, -1, 4096)).floats({10, -9.8f, 1, 2}).text(path, 260).floats({3, 4}));
  };
  const MdxModel m =
      Parse(Mdx({Chunk("LITE", lite), Chunk("ATCH", atch), Chunk("PREM", prem("Spawn.mdl").raw(prem("Other.mdl")))}));
  ASSERT_EQ(m.Lights.size(), 1u);
  const LightChunk& l = m.Lights[0];
  EXPECT_EQ(l.Node.Name, "Light");
  EXPECT_EQ(l.Type, 1);
  EXPECT_EQ(l.AttenuationStart, 80u);
  EXPECT_EQ(l.AttenuationEnd, 200u);
  EXPECT_FLOAT_EQ(l.Color.y, 0.5f);
  EXPECT_FLOAT_EQ(l.Intensity, 2);
  EXPECT_FLOAT_EQ(l.AmbientColor.z, 0.3f);
  EXPECT_FLOAT_EQ(l.AmbientIntensity, 0.5f);
  EXPECT_EQ(l.Visibility.Keys.size(), 1u);
  EXPECT_EQ(l.AmbientColorTrack.Keys.size(), 1u);
  ASSERT_EQ(m.Attachments.size(), 1u);
  EXPECT_EQ(m.Attachments[0].Node.Name, "Origin");
  EXPECT_EQ(m.Attachments[0].AttachmentId, 4);
  EXPECT_EQ(m.Attachments[0].Visibility.Keys.size(), 2u);
  ASSERT_EQ(m.ParticleEmitters.size(), 2u);
  EXPECT_FLOAT_EQ(m.ParticleEmitters[0].Gravity, -9.8f);
  EXPECT_EQ(m.ParticleEmitters[1].SpawnModelPath, "Other.mdl");
  EXPECT_FLOAT_EQ(m.ParticleEmitters[1].InitialVelocity, 4);
  EXPECT_EQ(m.Attachments.size(), 1u);
  // The attenuation tracks are not kept: a light carrying one is refused.
  EXPECT_EQ(ParseError(Mdx({Chunk("LITE", LightBody(Keys1("KLAS", 0, {{0, 80}})))})),
            "Error on loading LITE : Models/t.mdx");
}

Bytes Pre2(const Bytes& tracks) {
  Bytes b;
  b.raw(Node("Smoke", 6, -1, 8192)).floats({1, 2, 3, 4, 5, 6, 7, 8}).i32(2).i32(4).i32(4).i32(1).floats({9, 10});
  // The three alpha bytes are followed directly by floats with no padding, so reading them with
  // any other width would shift everything after them.
  b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1}).u8(255).u8(128).u8(0).floats({1, 2, 3});
  // Twelve counting integers fill four intervals of three. Each value equals its position, so the
  // last element of the last interval must be 11.
  for (int i = 0; i < 12; ++i) b.i32(i);
  b.i32(5).i32(0).i32(1).i32(0).raw(tracks);
  return Inclusive(b);
}

// The emission rate is the 20 among the integers, not one of the leading floats, and gravity is
// the single float after them.
Bytes Ribbon(const Bytes& tracks) {
  return Inclusive(Bytes()
                       .raw(Node("Ribbon", 7, -1, 16384))
                       .floats({10, 5, 1, 1, 1, 1, 2})
                       .i32(0)
                       .i32(20)
                       .i32(1)
                       .i32(1)
                       .i32(0)
                       .f32(9.8f)
                       .raw(tracks));
}

// A camera has no node, only a name. The three clip and angle fields hold 1, 2 and 3 so that their
// order can be checked: the near clip is the third.
Bytes Camera(const Bytes& tracks) {
  return Inclusive(Bytes().text("Portrait", 80).floats({1, 2, 3}).u32(1).u32(2).u32(3).floats({4, 5, 6}).raw(tracks));
}

TEST(MdxReader, Emitters2RibbonsEventsCamerasAndCollisionShapes) {
  // KP2S is written before KP2V, and their key counts differ. The checks below then show that the
  // slot in Tracks depends on the tag and not on the order in the file.
  const Bytes pre2 = Pre2(Keys1("KP2S", 0, {{0, 1}}).raw(Keys1("KP2V", 0, {{0, 1}, {1, 0}})));
  const Bytes ribb = Ribbon(Keys1("KRHB", 0, {{0, 3}}));
  // KEVT follows the node outside its size, with the number of times, a global sequence of -1 and
  // then the times themselves.
  const Bytes evts = Node("SNDxFoot", 8, -1, 1024).tag("KEVT").u32(2).i32(-1).i32(100).i32(900);
  const Bytes cams = Camera(Keys1("KCRL", 0, {{0, 1}}).raw(Track("KCTR", 0, {{0, {1, 1, 1}}})));
  // The integer after each node decides how much follows: 0 takes two vertices, 2 a vertex and a
  // radius, 1 a single vertex. No size covers this part, so a wrong choice would misplace the next
  // shape.
  const Bytes clid = Bytes()
                         .raw(Node("Box", 9, -1, 8192))
                         .i32(0)
                         .floats({-1, -1, -1, 1, 1, 1})
                         .raw(Node("Sphere", 10, -1, 8192))
                         .i32(2)
                         .floats({0, 0, 0, 50})
                         .raw(Node("Plane", 11, -1, 8192))
                         .i32(1)
                         .floats({1, 2, 3});
  const MdxModel m = Parse(
      Mdx({Chunk("PRE2", pre2), Chunk("RIBB", ribb), Chunk("EVTS", evts), Chunk("CAMS", cams), Chunk("CLID", clid)}));
  ASSERT_EQ(m.ParticleEmitters2.size(), 1u);
  const Particleemitter2Chunk& p = m.ParticleEmitters2[0];
  EXPECT_FLOAT_EQ(p.Speed, 1);
  EXPECT_FLOAT_EQ(p.Length, 8);
  EXPECT_EQ(p.Columns, 4);
  EXPECT_FLOAT_EQ(p.Time, 10);
  EXPECT_FLOAT_EQ(p.SegmentColor[2].z, 1);
  EXPECT_EQ(p.SegmentAlpha[1], 128);
  EXPECT_FLOAT_EQ(p.SegmentScaling.z, 3);
  EXPECT_EQ(p.TailDecayInterval[2], 11);
  EXPECT_EQ(p.TextureId, 5);
  EXPECT_EQ(p.PriorityPlane, 1);
  EXPECT_EQ(p.Tracks[0].Keys.size(), 2u);  // KP2V
  EXPECT_EQ(p.Tracks[4].Keys.size(), 1u);  // KP2S
  EXPECT_TRUE(p.Tracks[1].Keys.empty());
  ASSERT_EQ(m.RibbonEmitters.size(), 1u);
  EXPECT_FLOAT_EQ(m.RibbonEmitters[0].Gravity, 9.8f);
  EXPECT_EQ(m.RibbonEmitters[0].EmissionRate, 20);
  EXPECT_EQ(m.RibbonEmitters[0].HeightBelowTrack.Keys.size(), 1u);
  ASSERT_EQ(m.EventObjects.size(), 1u);
  EXPECT_EQ(m.EventObjects[0].Times, (std::vector<int32_t>{100, 900}));
  ASSERT_EQ(m.Cameras.size(), 1u);
  EXPECT_EQ(m.Cameras[0].Name, "Portrait");
  EXPECT_EQ(m.Cameras[0].NearClip, 3u);
  EXPECT_FLOAT_EQ(m.Cameras[0].TargetPosition.y, 5);
  EXPECT_EQ(m.Cameras[0].Rotation.Keys.size(), 1u);
  EXPECT_EQ(m.Cameras[0].Translation.Keys.size(), 1u);
  ASSERT_EQ(m.CollisionShapes.size(), 3u);
  EXPECT_FLOAT_EQ(m.CollisionShapes[0].Vertex2.x, 1);
  EXPECT_FLOAT_EQ(m.CollisionShapes[1].Radius, 50);
  EXPECT_FLOAT_EQ(m.CollisionShapes[2].Vertex1.z, 3);
}

TEST(MdxReader, RefusedSubTagsNameTheirChunk) {
  const Bytes bad = Keys1("KXXX", 0, {{0, 1}});
  const struct {
    Bytes chunk;
    const char* message;
  } cases[] = {
      {Chunk("PRE2", Pre2(bad)), "Error on loading PRE2 : Models/t.mdx"},
      {Chunk("RIBB", Ribbon(Keys1("KRAL", 0, {{0, 1}}))), "Error on loading RIBB : Models/t.mdx"},
      {Chunk("CAMS", Camera(bad)), "Error on loading CAMS : Models/t.mdx"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(Mdx({c.chunk})), c.message);
}

TEST(MdxReader, MalformedSizesAndCountsAreClearErrors) {
  GeosetSpec huge;
  const std::string geos = Geoset(huge).s;
  std::string hugeVertices = geos;  // VRTX count at offset 8 of the geoset
  // Sets the highest byte of the count, making it 0x10000000 vertices. At 12 bytes each that is
  // 3,221,225,472 bytes, more than a signed 32-bit integer can hold, so the check must not be
  // fooled by an overflow.
  hugeVertices[8 + 3] = char(0x10);
  std::string negativeCount = geos;
  negativeCount[8 + 3] = char(0x80);
  std::string cutGeoset = geos.substr(0, geos.size() - 6);  // inside the UV coordinates
  // Lowers the geoset's size by the six bytes removed. It then agrees with the chunk, and the
  // error comes from the coordinates running out and not from the size check.
  cutGeoset[0] = char(uint8_t(cutGeoset[0]) - 6);
  Bytes track256;
  for (int i = 0; i < 256; ++i) track256.raw(Node("H", i, -1, 0));
  // Sizes and counts that cannot fit give "Range check error", while data that simply stops gives
  // "Unexpected end" with the chunk or the file. The chunk reaching beyond the file is a GLBS
  // because VERS does not use its size: it claims 8 bytes and has 4.
  const struct {
    const char* what;
    std::string file;
    std::string message;
  } cases[] = {
      {"chunk size of 2^31", Bytes().tag("MDLX").tag("VERS").u32(0x80000000u).s, "Range check error"},
      {"chunk beyond the file", Bytes().tag("MDLX").tag("GLBS").u32(8).i32(800).s,
       "Unexpected end of file : Models/t.mdx"},
      {"chunk header cut", Bytes().tag("MDLX").tag("VERS").u16(4).s, "Unexpected end of file : Models/t.mdx"},
      {"VERS without its value", Mdx({Chunk("VERS", Bytes().u16(1))}), "Unexpected end of chunk VERS : Models/t.mdx"},
      {"MODL cut short", Mdx({Chunk("MODL", Bytes().text("x", 80))}), "Unexpected end of chunk MODL : Models/t.mdx"},
      {"vertex count past the chunk", Mdx({Chunk("GEOS", Bytes().raw(hugeVertices))}), "Range check error"},
      {"count of 2^31", Mdx({Chunk("GEOS", Bytes().raw(negativeCount))}), "Range check error"},
      {"track count past the chunk",
       Mdx({Chunk("GEOA", GeosetAnimation(0, Bytes().tag("KGAO").u32(1000).i32(0).i32(-1)))}), "Range check error"},
      {"inclusive size past the chunk", Mdx({Chunk("HELP", Bytes().u32(500).text("x", 80).i32(0).i32(0).i32(0))}),
       "Range check error"},
      {"layer count past the chunk", Mdx({Chunk("MTLS", Inclusive(Bytes().i32(0).i32(0).tag("LAYS").u32(9)))}),
       "Range check error"},
      {"event times past the chunk", Mdx({Chunk("EVTS", Node("E", 0, -1, 0).tag("KEVT").u32(5).i32(-1).i32(1))}),
       "Range check error"},
      {"256 helpers", Mdx({Chunk("HELP", track256)}), "Range check error"},
      {"geoset cut inside", Mdx({Chunk("GEOS", Bytes().raw(cutGeoset))}),
       "Unexpected end of chunk GEOS : Models/t.mdx"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseError(c.file), c.message) << c.what;
}

TEST(MdxReader, TwoHundredFiftyFiveEntriesAreAccepted) {
  Bytes helpers;
  // 255 is the largest number of entries accepted; the table above has the same chunk with 256 and
  // expects a range error.
  for (int i = 0; i < 255; ++i) helpers.raw(Node("H", i, -1, 0));
  EXPECT_EQ(Parse(Mdx({Chunk("HELP", helpers)})).Helpers.size(), 255u);
}

TEST(MdxReader, WhatWasReadBeforeAnErrorStaysInTheModel) {
  MdxModel m;
  const std::string bytes =
      Mdx({Chunk("VERS", Bytes().i32(800)), Chunk("MTLS", Material({Layer(0, 0, 1, Keys1("KMTX", 0, {}))}))});
  // ReadMdx is called directly because Parse returns no model when it throws. The version read
  // before the bad material is still there afterwards, so a caller that catches the error holds a
  // partly filled model.
  EXPECT_THROW(ReadMdx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "x", m), TMdxError);
  EXPECT_EQ(m.Version, 800);
}

}  // namespace
