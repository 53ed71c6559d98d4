// The game's model set: genuine files that the game's reader loads, with the
// sequences, visibility animation, textures and budgets the drawing needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "MdxStructure.h"
#include "assets/FModel.h"
#include "assets/FTextures.h"
#include "content/Content.h"
#include "support/TempDir.h"

namespace {

struct Loaded {
  std::string file;
  std::string bytes;
  MdxModel model;
};

const std::vector<Loaded>& ModelSet() {
  static const std::vector<Loaded> set = [] {
    std::vector<Loaded> out;
    for (const content::NamedModel& m : content::BuildModels()) {
      Loaded l{m.file, mdx::EncodeMdx(m.model), {}};
      ReadMdx(reinterpret_cast<const uint8_t*>(l.bytes.data()), l.bytes.size(), l.file, l.model);
      out.push_back(std::move(l));
    }
    return out;
  }();
  return set;
}

const MdxModel& Model(const std::string& file) {
  for (const Loaded& l : ModelSet())
    if (l.file == file) return l.model;
  throw std::runtime_error("no model " + file);
}

// Triangles of the geosets the drawing shows at a model time (first six, alpha > 0).
size_t VisibleTriangles(const MdxModel& m, int64_t modelTime) {
  size_t n = 0;
  for (size_t g = 0; g < std::min<size_t>(6, m.Geosets.size()); ++g)
    if (GeosetAlpha(m, int(g), modelTime) > 0) n += m.Geosets[g].Triangles.size();
  return n;
}

TEST(Models, TheSetInItsOrder) {
  std::vector<std::string> files;
  for (const Loaded& l : ModelSet()) files.push_back(l.file);
  EXPECT_EQ(files, (std::vector<std::string>{"Models/AltarOfKings.mdx", "Models/caisse.mdx", "Models/zergling.mdx",
                                             "Models/SelectionCircle.mdx", "Models/SelectionCircleLight.mdx",
                                             "Models/Flag.mdx"}));
}

TEST(Models, EveryFileIsSoundAndConsistent) {
  for (const Loaded& l : ModelSet()) {
    SCOPED_TRACE(l.file);
    MdxStructure s = CheckMdxStructure(l.bytes);
    EXPECT_TRUE(s.problems.empty()) << ::testing::PrintToString(s.problems);
    const MdxModel& m = l.model;
    EXPECT_EQ(m.Version, 800);
    ASSERT_GE(m.Sequences.size(), 2u);  // units are drawn with 1, circles with 0
    ASSERT_FALSE(m.Geosets.empty());
    for (const MaterialChunk& mat : m.Materials) {
      ASSERT_FALSE(mat.Layers.empty());
      for (const LayerChunk& layer : mat.Layers) {
        EXPECT_GE(layer.TextureId, 0);
        EXPECT_LT(size_t(layer.TextureId), m.Textures.size());
        EXPECT_TRUE(layer.FilterMode >= 0 && layer.FilterMode <= 3) << layer.FilterMode;
      }
    }
    for (const GeosetChunk& g : m.Geosets) {
      EXPECT_GE(g.MaterialId, 0);
      EXPECT_LT(size_t(g.MaterialId), m.Materials.size());
      EXPECT_EQ(g.TextureCoordinates.size(), g.Vertices.size());
      EXPECT_EQ(g.Normals.size(), g.Vertices.size());
      for (const TTriangle& t : g.Triangles) {
        EXPECT_LT(t.a, g.Vertices.size());
        EXPECT_LT(t.b, g.Vertices.size());
        EXPECT_LT(t.c, g.Vertices.size());
      }
      // Culling draws a geoset when the sphere around its extents' middle is in view.
      TVector3 mid{(g.MinimumExtent.x + g.MaximumExtent.x) / 2, (g.MinimumExtent.y + g.MaximumExtent.y) / 2,
                   (g.MinimumExtent.z + g.MaximumExtent.z) / 2};
      for (const TVector3& v : g.Vertices) {
        EXPECT_TRUE(v.x >= g.MinimumExtent.x && v.x <= g.MaximumExtent.x && v.z >= g.MinimumExtent.z &&
                    v.z <= g.MaximumExtent.z);
        float d =
            std::sqrt((v.x - mid.x) * (v.x - mid.x) + (v.y - mid.y) * (v.y - mid.y) + (v.z - mid.z) * (v.z - mid.z));
        EXPECT_LE(d, g.BoundsRadius);
      }
    }
    for (const GeosetAnimationChunk& a : m.GeosetAnimations) {
      EXPECT_GE(a.GeosetId, 0);
      EXPECT_LT(size_t(a.GeosetId), m.Geosets.size());
    }
  }
}

TEST(Models, SomethingIsVisibleThroughoutBothSequences) {
  for (const Loaded& l : ModelSet()) {
    SCOPED_TRACE(l.file);
    for (int s = 0; s < 2; ++s) {
      const SequenceChunk& seq = l.model.Sequences[size_t(s)];
      // Long enough to see: at a third of the clock, at least a third of a second.
      EXPECT_GE(seq.IntervalEnd - seq.IntervalStart, 110) << "sequence " << s;
      for (int64_t now = 0; now < 3 * 4000; now += 7) {
        int64_t t = SequenceTime(l.model, s, now);
        ASSERT_GT(VisibleTriangles(l.model, t), 0u) << "sequence " << s << " at " << now;
      }
    }
  }
}

TEST(Models, ZerglingWalksInFourPosesUnderItsTriangleBudget) {
  const MdxModel& m = Model("Models/zergling.mdx");
  ASSERT_LE(m.Geosets.size(), 6u);     // nothing the drawing would leave out
  std::map<std::set<int>, int> poses;  // visible set -> how often
  size_t most = 0;
  const SequenceChunk& walk = m.Sequences[1];
  for (int64_t t = walk.IntervalStart; t < walk.IntervalEnd; ++t) {
    std::set<int> visible;
    for (int g = 0; g < int(m.Geosets.size()); ++g)
      if (GeosetAlpha(m, g, t) > 0) visible.insert(g);
    poses[visible]++;
    most = std::max(most, VisibleTriangles(m, t));
  }
  EXPECT_EQ(poses.size(), 4u);
  for (const auto& [set, count] : poses) EXPECT_GE(count * 3, 150) << "a pose shows for at least 150 ms of clock time";
  // About 15 pixels tall at the default view: more triangles than this no
  // longer show, and every one is paid for each frame.
  EXPECT_LE(most, 400u);
  // A team-colour layer on a drawn geoset.
  bool team = false;
  for (const GeosetChunk& g : m.Geosets)
    for (const LayerChunk& l : m.Materials[size_t(g.MaterialId)].Layers)
      team = team || m.Textures[size_t(l.TextureId)].ReplaceableId == 1;
  EXPECT_TRUE(team);
}

TEST(Models, AltarFlickersUnderItsTriangleBudget) {
  const MdxModel& m = Model("Models/AltarOfKings.mdx");
  ASSERT_LE(m.Geosets.size(), 6u);
  const SequenceChunk& s = m.Sequences[1];
  std::set<size_t> counts;
  int changes = 0;
  std::vector<float> last;
  for (int64_t t = s.IntervalStart; t < s.IntervalEnd; ++t) {
    std::vector<float> alpha;
    for (int g = 0; g < int(m.Geosets.size()); ++g) alpha.push_back(GeosetAlpha(m, g, t));
    if (!last.empty() && alpha != last) ++changes;
    last = alpha;
    EXPECT_LE(VisibleTriangles(m, t), 1500u);
  }
  EXPECT_GE(changes, 10) << "the fire changes shape several times a sequence";
  // The fire uses additive blending.
  bool additive = false;
  for (const MaterialChunk& mat : m.Materials) additive = additive || mat.Layers.back().FilterMode == 3;
  EXPECT_TRUE(additive);
}

TEST(Models, SizesFitTheirCells) {
  // Zergling drawn at 0.6: a body of about one cell (16 units), plus its tail.
  const MdxModel& z = Model("Models/zergling.mdx");
  const GeosetChunk& body = *std::max_element(
      z.Geosets.begin(), z.Geosets.end(),
      [](const GeosetChunk& a, const GeosetChunk& b) { return a.Triangles.size() < b.Triangles.size(); });
  float length = 0.6f * (body.MaximumExtent.x - body.MinimumExtent.x),
        width = 0.6f * (body.MaximumExtent.y - body.MinimumExtent.y);
  EXPECT_GT(length, 14);
  EXPECT_LT(length, 26);
  EXPECT_GT(width, 8);
  EXPECT_LT(width, 20);
  // The altar, unscaled, covers its four-cell footprint.
  const MdxModel& a = Model("Models/AltarOfKings.mdx");
  EXPECT_NEAR(a.MaximumExtent.x - a.MinimumExtent.x, 64, 6);
  // Circles lie flat just above the ground; at modelscale 6 (scale 0.6) the
  // selection ring sits just outside a zergling's cell.
  for (const char* file : {"Models/SelectionCircle.mdx", "Models/SelectionCircleLight.mdx"}) {
    const MdxModel& c = Model(file);
    EXPECT_GT(c.MinimumExtent.z, 0);
    EXPECT_LT(c.MaximumExtent.z, 2);
    float outer = 0.6f * c.MaximumExtent.x;
    EXPECT_GT(outer, 0.5f * width);
    EXPECT_GT(outer, 9);
    EXPECT_LT(outer, 14);
  }
}

TEST(Models, EveryRequestedTextureExistsAndDecodes) {
  std::map<std::string, const content::NamedImage*> files;
  std::vector<content::NamedImage> textures = content::BuildTextures();
  for (const content::NamedImage& t : textures) files[t.file] = &t;
  for (const Loaded& l : ModelSet())
    for (const TextureChunk& t : l.model.Textures) {
      if (t.ReplaceableId != 0) {
        EXPECT_TRUE(t.Path.empty());
        continue;
      }
      std::string file = TgaFileName(t.Path);
      ASSERT_TRUE(files.count(file)) << l.file << " asks for " << t.Path;
      std::string bytes = tga::EncodeTga(files[file]->image, files[file]->alpha);
      TTgaImage image;
      std::string refusal;
      EXPECT_TRUE(DecodeTGA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, image, refusal))
          << refusal;
    }
}

TEST(Models, WrittenFilesLoadFromTheGameFolderLayout) {
  // What make_models and make_textures do, read back the way the game reads them.
  TempWorkDir dir;
  for (const content::NamedModel& m : content::BuildModels()) mdx::WriteMdx(m.file, m.model);
  for (const content::NamedImage& t : content::BuildTextures()) tga::WriteTga(t.file, t.image, t.alpha);
  for (const Loaded& l : ModelSet()) {
    MdxModel m;
    ASSERT_NO_THROW(LoadMdx(l.file, m)) << l.file;
    EXPECT_EQ(m.Geosets.size(), l.model.Geosets.size());
    for (const TextureChunk& t : m.Textures) {
      if (t.ReplaceableId != 0) continue;
      TTgaImage image;
      EXPECT_TRUE(ReadTGA(TgaFileName(t.Path), image)) << t.Path;
    }
  }
  TTgaImage image;
  EXPECT_TRUE(ReadTGA(TgaFileName("Textures/TeamColor/TeamColor00.blp"), image));
  EXPECT_TRUE(ReadTGA(TgaFileName("Textures/Ashen_Grass.blp"), image));
  EXPECT_TRUE(ReadTGA("Textures/Cursor/HumanCursor.tga", image));
  EXPECT_EQ(image.BytesPerPixel, 4);
}

}  // namespace
