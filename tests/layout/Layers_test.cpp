// The layering of src/: every folder is one layer or part of one, and a file
// may include its own layer and any below it. Reads every #include "..." line
// and fails on an arrow from a lower layer to a higher one, and on a folder
// that belongs to no layer.
//
// ZABU_LAYER_SRC=<dir> checks another tree (an older checkout, say) and lists
// its upward arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TLayer {
  const char* Name;
  std::vector<const char*> Folders;  // folders below src/, whole
  const char* Job;                   // the first line of each of its files, after "// "
};

// Lowest first.
const std::vector<TLayer>& Layers() {
  static const std::vector<TLayer> layers = {
      {"base", {"base"}, "Base layer: what every layer uses (log, console, clock, platform seam, helpers)."},
      {"map grid", {"map"}, "Map grid layer: the cells the world stands on, read by path search and world."},
      {"pathfinding", {"pathfinding"}, "Path search layer: routes over the map grid."},
      {"world", {"world"}, "World layer: the game state, units and their per-frame update."},
      {"assets", {"assets"}, "Assets layer: textures, models and fonts, read and kept."},
      // Set up by the shell; every drawing layer draws on it.
      {"display", {"display"}, "Display layer: the display mode, the GL context and the viewport drawn on."},
      {"network", {"network"}, "Network layer: the socket, the client table and the protocol over them."},
      {"interface", {"interface"}, "Interface layer: the interface description, its layout, drawing and events."},
      {"scripting", {"scripting"}, "Scripting layer: the Lua host and the functions scripts may call."},
      {"render", {"render"}, "Render layer: camera, terrain, models, the scene frame and the pointer."},
      {"input", {"input"}, "Input layer: selection, orders and commands from mouse and keyboard."},
      {"app shell", {"app"}, "App shell: program entry, main window, start-up and frame loop."},
  };
  return layers;
}

// Upward arrows that are allowed, each with its reason: "from -> to".
const std::map<std::string, std::string>& Exceptions() {
  static const std::map<std::string, std::string> allowed = {};
  return allowed;
}

// The layer of a path below src/, by its first folder; -1 for none.
int LayerOf(const std::string& rel) {
  const std::string folder = rel.substr(0, rel.find('/'));
  if (folder == rel) return -1;  // a file directly in src/
  const auto& layers = Layers();
  for (size_t i = 0; i < layers.size(); ++i)
    for (const char* f : layers[i].Folders)
      if (folder == f) return static_cast<int>(i);
  return -1;
}

struct TArrow {
  std::string From, To;
};

fs::path SourceRoot() {
  if (const char* dir = std::getenv("ZABU_LAYER_SRC")) return dir;
  return fs::path(ZABU_SOURCE_DIR) / "src";
}

std::vector<std::string> SourceFiles(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
      files.push_back(fs::relative(e.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> QuotedIncludes(const fs::path& file) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, include)) out.push_back(m[1]);
  return out;
}

TEST(Layers, EveryFileHasALayer) {
  for (const std::string& f : SourceFiles(SourceRoot())) EXPECT_GE(LayerOf(f), 0) << f << " belongs to no layer";
}

TEST(Layers, NoArrowPointsUp) {
  const fs::path root = SourceRoot();
  std::vector<TArrow> upward;
  std::set<std::string> usedExceptions;
  for (const std::string& from : SourceFiles(root)) {
    const int lf = LayerOf(from);
    if (lf < 0) continue;
    for (const std::string& to : QuotedIncludes(root / from)) {
      const int lt = LayerOf(to);
      if (lt <= lf) continue;
      const std::string key = from + " -> " + to;
      if (Exceptions().count(key)) {
        usedExceptions.insert(key);
        continue;
      }
      upward.push_back({from, to});
    }
  }
  std::string report;
  for (const TArrow& a : upward)
    report += "  " + a.From + " (" + Layers()[LayerOf(a.From)].Name + ") -> " + a.To + " (" +
              Layers()[LayerOf(a.To)].Name + ")\n";
  EXPECT_TRUE(upward.empty()) << upward.size() << " upward arrows:\n" << report;
  for (const auto& [key, reason] : Exceptions())
    EXPECT_TRUE(usedExceptions.count(key)) << "exception no longer needed: " << key;
}

// Every folder of src/ is named by exactly one layer, and every layer's
// folders exist: the table is the drawing of the tree.
TEST(Layers, EveryFolderIsInOneLayer) {
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(SourceRoot()))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  std::map<std::string, int> named;
  for (const TLayer& layer : Layers())
    for (const char* f : layer.Folders) ++named[f];
  for (const std::string& f : folders) EXPECT_EQ(named[f], 1) << "src/" << f;
  if (std::getenv("ZABU_LAYER_SRC")) return;
  for (const auto& [f, n] : named) EXPECT_TRUE(folders.count(f)) << "no folder src/" << f;
}

// Inside the network the includes run one way too: protocol -> shared
// games -> client table -> socket (FNetWorld.h, the seam to the game, is
// usable by all).
TEST(Layers, NetworkIncludesRunProtocolTableSocket) {
  const std::vector<std::string> order = {"network/FNetwork", "network/FServer", "network/FLockstep",
                                          "network/FTransmit"};
  const auto rank = [&](const std::string& path) {
    const std::string stem = path.substr(0, path.rfind('.'));
    const auto at = std::find(order.begin(), order.end(), stem);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
  };
  const fs::path root = SourceRoot();
  for (const std::string& from : SourceFiles(root)) {
    const int rf = rank(from);
    if (rf < 0) continue;
    for (const std::string& to : QuotedIncludes(root / from)) EXPECT_LE(rank(to), rf) << from << " -> " << to;
  }
}

// Each file opens with its layer's job, so a file read alone says where it sits.
TEST(Layers, EveryFileOpensWithItsLayersJob) {
  const fs::path root = SourceRoot();
  for (const std::string& f : SourceFiles(root)) {
    const int l = LayerOf(f);
    if (l < 0) continue;
    std::ifstream in(root / f);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, std::string("// ") + Layers()[l].Job) << f;
  }
}

// The layer table itself: a few files where they must be.
TEST(Layers, TableOrder) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"base/FLogs.h", "base"},
      {"base/FConsole.h", "base"},
      {"map/Fmap.h", "map grid"},
      {"pathfinding/pathfinder.h", "pathfinding"},
      {"world/FUnit.h", "world"},
      {"assets/FModel.h", "assets"},
      {"display/FResolution.h", "display"},
      {"network/FNetWorld.h", "network"},
      {"interface/FXMLLoader.h", "interface"},
      {"scripting/FLua.h", "scripting"},
      {"render/FLoader.h", "render"},
      {"input/FKeys.h", "input"},
      {"app/FGlWindow.cpp", "app shell"},
      {"app/main.cpp", "app shell"},
      {"FLogs.h", nullptr},
      {"game/FUnit.h", nullptr},
  };
  for (const auto& [file, layer] : cases) {
    const int l = LayerOf(file);
    if (!layer) {
      EXPECT_EQ(l, -1) << file;
      continue;
    }
    ASSERT_GE(l, 0) << file;
    EXPECT_STREQ(Layers()[l].Name, layer) << file;
  }
}

}  // namespace
