// The MDX writer: sound framing, refusal of inconsistent descriptions, and a
// round trip through the game's reader.
#include <gtest/gtest.h>

#include <functional>

#include "MdxStructure.h"
#include "assets/FModel.h"
#include "mdx/MdxWriter.h"

namespace {

// Two geosets (a quad and a triangle), two materials, a team-colour texture,
// a geoset animation with a step track.
mdx::Model Fixture() {
  mdx::Model m;
  m.name = "Fixture";
  mdx::Sequence stand;
  stand.name = "Stand";
  stand.start = 0;
  stand.end = 1000;
  // Walk starts as a copy of Stand and leaves a gap from 1000 to 2000, so the two intervals cannot
  // be confused.
  mdx::Sequence walk = stand;
  walk.name = "Walk";
  walk.start = 2000;
  walk.end = 2400;
  m.sequences = {stand, walk};
  m.textures = {mdx::Texture{0, "Textures/Skin.blp", 0}, mdx::Texture{1, "", 0}};
  mdx::Material skin;
  skin.layers = {mdx::Layer{mdx::FilterTransparent, 0, 0}};
  mdx::Material team;
  // The layers name the textures in reverse order, 1 and then 0, so a reader that mixes up layer
  // index and texture id is caught.
  team.layers = {mdx::Layer{mdx::FilterNone, 0, 1}, mdx::Layer{mdx::FilterAdditive, 0, 0}};
  m.materials = {skin, team};
  mdx::Geoset quad;
  // Height runs from 0 to 2, which gives the extent checks in the round trip a maximum they can
  // tell from zero.
  quad.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 2}, {-1, 1, 2}};
  quad.normals.assign(4, {0, 0, 1});
  quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles share the diagonal from corner 0 to corner 2.
  quad.indices = {0, 1, 2, 0, 2, 3};
  mdx::Geoset tri;
  tri.vertices = {{0, 0, 5}, {3, 0, 5}, {0, 4, 5}};
  tri.normals.assign(3, {0, 0, 1});
  tri.uvs = {{0, 0}, {1, 0}, {0, 1}};
  tri.indices = {0, 1, 2};
  tri.materialId = 1;
  m.geosets = {quad, tri};
  mdx::GeosetAnimation a;
  a.geosetId = 1;
  a.hasAlphaTrack = true;
  // Pairs of time and alpha: shown through Stand, then hidden, shown and hidden again within Walk.
  a.alphaTrack.keys = {{0, 1}, {1000, 1}, {2000, 0}, {2200, 1}, {2400, 0}};
  m.geosetAnimations = {a};
  // Comes last because it works on the geosets and sequences set above. The refusal cases edit
  // vertex groups, sequence extents and pivots that are never filled in here by hand.
  mdx::Finalize(m);
  return m;
}

TEST(MdxWriter, FixtureHasSoundFramingInTheStandardOrder) {
  std::string bytes = mdx::EncodeMdx(Fixture());
  MdxStructure s = CheckMdxStructure(bytes);
  EXPECT_TRUE(s.problems.empty()) << ::testing::PrintToString(s.problems);
  // The exact list also shows that chunks the fixture has no data for, such as GLBS, are left out
  // rather than written empty.
  EXPECT_EQ(s.chunks,
            (std::vector<std::string>{"VERS", "MODL", "SEQS", "MTLS", "TEXS", "GEOS", "GEOA", "BONE", "PIVT"}));
  EXPECT_EQ(s.nodes, 1u);
}

TEST(MdxWriter, TheCheckerCatchesBrokenSizes) {
  // The checker itself must see a wrong chunk size and a wrong inclusive size.
  std::string good = mdx::EncodeMdx(Fixture());
  std::string chunkSize = good;
  // The size goes from 372 to 373 without a carry out of its low byte. The checker then objects to
  // MODL's size and reads the next header one byte late.
  chunkSize[8 + 4 + 4 + 4]++;  // MODL's size, after MDLX and the 12 bytes of VERS
  EXPECT_FALSE(CheckMdxStructure(chunkSize).problems.empty());
  std::string inclusive = good;
  size_t geos = inclusive.find("GEOS");
  ASSERT_NE(geos, std::string::npos);
  // Skips the tag and the chunk size to reach the entry's own size. The second geoset follows, so
  // the enlarged entry still fits the chunk, and it is the comparison with the contents that must
  // catch it.
  inclusive[geos + 8] += 4;  // first geoset's inclusive size
  EXPECT_FALSE(CheckMdxStructure(inclusive).problems.empty());
}

TEST(MdxWriter, RoundTripThroughTheReader) {
  mdx::Model m = Fixture();
  std::string bytes = mdx::EncodeMdx(m);
  MdxModel r;
  ReadMdx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "fixture.mdx", r);
  EXPECT_EQ(r.Version, 800);
  EXPECT_EQ(r.Name, "Fixture");
  EXPECT_FLOAT_EQ(r.BoundsRadius, m.extent.radius);
  ASSERT_EQ(r.Sequences.size(), 2u);
  EXPECT_EQ(r.Sequences[1].Name, "Walk");
  EXPECT_EQ(r.Sequences[1].IntervalStart, 2000);
  EXPECT_EQ(r.Sequences[1].IntervalEnd, 2400);
  ASSERT_EQ(r.Textures.size(), 2u);
  EXPECT_EQ(r.Textures[0].Path, "Textures/Skin.blp");
  EXPECT_EQ(r.Textures[1].ReplaceableId, 1);
  ASSERT_EQ(r.Materials.size(), 2u);
  ASSERT_EQ(r.Materials[1].Layers.size(), 2u);
  EXPECT_EQ(r.Materials[1].Layers[0].TextureId, 1);
  EXPECT_EQ(r.Materials[1].Layers[1].FilterMode, 3);
  // The fixture sets no texture animation, and -1 is how the reader reports none.
  EXPECT_EQ(r.Materials[1].Layers[1].TextureAnimationId, -1);
  ASSERT_EQ(r.Geosets.size(), 2u);
  const GeosetChunk& g = r.Geosets[0];
  ASSERT_EQ(g.Vertices.size(), 4u);
  EXPECT_FLOAT_EQ(g.Vertices[2].z, 2);
  ASSERT_EQ(g.Triangles.size(), 2u);
  // The second triangle is 0, 2, 3, so its corners a and c show that indices are split into threes
  // at the right place.
  EXPECT_EQ(g.Triangles[1].a, 0);
  EXPECT_EQ(g.Triangles[1].c, 3);
  ASSERT_EQ(g.TextureCoordinates.size(), 4u);
  EXPECT_FLOAT_EQ(g.TextureCoordinates[2].u, 1);
  // One matrix group holding bone 0, the single bone counted below.
  EXPECT_EQ(g.MatrixGroups, (std::vector<std::vector<int32_t>>{{0}}));
  EXPECT_EQ(r.Geosets[1].MaterialId, 1);
  EXPECT_FLOAT_EQ(g.MaximumExtent.z, 2);
  EXPECT_FLOAT_EQ(g.ExtentMaximum.z, 2);  // the per-sequence extents
  ASSERT_EQ(r.GeosetAnimations.size(), 1u);
  EXPECT_EQ(r.GeosetAnimations[0].GeosetId, 1);
  ASSERT_EQ(r.GeosetAnimations[0].AlphaTrack.Keys.size(), 5u);
  EXPECT_EQ(r.GeosetAnimations[0].AlphaTrack.Keys[3].Time, 2200);
  EXPECT_EQ(r.Bones.size(), 1u);
  EXPECT_EQ(r.Bones[0].GeosetAnimationId, -1);
  EXPECT_EQ(r.PivotPoints.size(), 1u);
  // The step track as the animation sees it.
  EXPECT_EQ(GeosetAlpha(r, 1, 2100), 0.0f);
  // Time 2300 lies halfway between the keys at 2200 (alpha 1) and 2400 (alpha 0). A step track
  // holds the earlier value, where blending would give 0.5; at 2100 it holds 0 in the same way.
  EXPECT_EQ(GeosetAlpha(r, 1, 2300), 1.0f);
  // Geoset 0 has no animation, so it stays fully visible at a time when geoset 1 is hidden.
  EXPECT_EQ(GeosetAlpha(r, 0, 2100), 1.0f);
}

TEST(MdxWriter, ExtentsHoldEveryVertex) {
  mdx::Extent e = mdx::ComputeExtent({{1, 2, 3}, {-1, 0, 7}, {0.5f, 5, 3}});
  EXPECT_FLOAT_EQ(e.min.x, -1);
  EXPECT_FLOAT_EQ(e.max.y, 5);
  EXPECT_FLOAT_EQ(e.max.z, 7);
  // Middle (0, 2.5, 5): the farthest point is (-1, 0, 7), at sqrt(11.25).
  EXPECT_GE(e.radius, 3.3541f);
  // The root is about 3.35410, so the two bounds reject a radius that is too loose as well as one
  // that leaves a vertex outside. The next farthest point, (0.5, 5, 3), is at sqrt(10.5), about
  // 3.24.
  EXPECT_LT(e.radius, 3.3542f);
}

TEST(MdxWriter, RefusesInconsistentDescriptions) {
  struct Case {
    const char* what;
    std::function<void(mdx::Model&)> breakIt;
  };
  // Many cases sit just past a limit: index 4 with four vertices, id 2 with two materials, an end
  // of 1999 for a start of 2000. A key moved to 3000 comes before one at 2000.
  const Case cases[] = {
      {"triangle index past the vertices", [](mdx::Model& m) { m.geosets[0].indices[2] = 4; }},
      {"index count not a multiple of 3", [](mdx::Model& m) { m.geosets[0].indices.pop_back(); }},
      {"fewer uvs than vertices", [](mdx::Model& m) { m.geosets[0].uvs.pop_back(); }},
      {"fewer normals than vertices", [](mdx::Model& m) { m.geosets[0].normals.pop_back(); }},
      {"material id out of range", [](mdx::Model& m) { m.geosets[1].materialId = 2; }},
      {"layer texture id out of range", [](mdx::Model& m) { m.materials[0].layers[0].textureId = 2; }},
      {"material without layers", [](mdx::Model& m) { m.materials[0].layers.clear(); }},
      {"geoset animation names no geoset", [](mdx::Model& m) { m.geosetAnimations[0].geosetId = 2; }},
      {"keys out of time order", [](mdx::Model& m) { m.geosetAnimations[0].alphaTrack.keys[1].time = 3000; }},
      {"sequence ends before it starts", [](mdx::Model& m) { m.sequences[1].end = 1999; }},
      {"name without room for its zero", [](mdx::Model& m) { m.name = std::string(80, 'x'); }},
      {"texture path too long", [](mdx::Model& m) { m.textures[0].path = std::string(260, 'x'); }},
      {"vertex group past the matrix groups", [](mdx::Model& m) { m.geosets[0].vertexGroups[0] = 1; }},
      {"matrix counts that do not add up", [](mdx::Model& m) { m.geosets[0].matrixGroupCounts = {2}; }},
      {"matrix index naming no bone", [](mdx::Model& m) { m.geosets[0].matrixIndices = {1}; }},
      {"pivot missing", [](mdx::Model& m) { m.pivots.clear(); }},
      {"extents not one per sequence", [](mdx::Model& m) { m.geosets[0].sequenceExtents.pop_back(); }},
  };
  // The untouched fixture must be accepted first, or the throws below would prove nothing about
  // the single change each case makes.
  EXPECT_NO_THROW(mdx::EncodeMdx(Fixture()));
  for (const Case& c : cases) {
    // A fresh model per case keeps one break from hiding another. Finalize has already run and is
    // not repeated, so the encoder sees the change as it was made.
    mdx::Model m = Fixture();
    c.breakIt(m);
    // Another exception type fails the test as well, and the case's text tells which description
    // got through.
    EXPECT_THROW(mdx::EncodeMdx(m), std::invalid_argument) << c.what;
  }
}

}  // namespace
