// The layering of src/: reads every #include "..." line and fails on an
// arrow from a lower layer to a higher one. Layers, lowest first; a file may
// include its own layer and any below it.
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
  std::vector<const char*> Patterns;  // regexes over the path below src/, first match wins
};

// Lowest first.
const std::vector<TLayer>& Layers() {
  static const std::vector<TLayer> layers = {
      // Usable by all: the log, the console's entry point, the clock, the
      // build switch, the platform seams (key state, clipboard, message box,
      // termination) and the file and error helpers.
      {"base",
       {R"(app/FBuild\.h)", R"(app/FFPS\..*)", R"(app/FLogs\..*)", R"(app/FPlatform\..*)",
        R"(app/FKeyState\..*)", R"(app/FUtils\..*)", R"(interface/FInterfaceDraw\.(h|cpp))"}},
      {"map grid", {R"(world/Fmap\..*)"}},
      {"pathfinding", {R"(pathfinding/.*)"}},
      {"world", {R"(world/.*)"}},
      {"assets", {R"(assets/.*)"}},
      // The window's display mode, the GL context and the viewport size: what
      // every drawing layer draws on. Set up by the shell.
      {"display", {R"(app/FResolution.*)"}},
      {"network", {R"(network/.*)"}},
      {"scripting and interface", {R"(scripting/.*)", R"(interface/.*)"}},
      {"render", {R"(render/.*)"}},
      {"input", {R"(input/.*)"}},
      {"app shell", {R"(app/.*)"}},
  };
  return layers;
}

// Upward arrows that are allowed, each with its reason: "from -> to".
const std::map<std::string, std::string>& Exceptions() {
  static const std::map<std::string, std::string> allowed = {};
  return allowed;
}

int LayerOf(const std::string& rel) {
  const auto& layers = Layers();
  for (size_t i = 0; i < layers.size(); ++i)
    for (const char* p : layers[i].Patterns)
      if (std::regex_match(rel, std::regex(p))) return static_cast<int>(i);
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

// The layer table itself: a few files where they must be.
TEST(Layers, TableOrder) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"app/FLogs.h", "base"},          {"interface/FInterfaceDraw.h", "base"},
      {"world/Fmap.h", "map grid"},     {"pathfinding/pathfinder.h", "pathfinding"},
      {"world/FUnit.h", "world"},       {"assets/FModel.h", "assets"},
      {"network/FNetWorld.h", "network"}, {"scripting/FLua.h", "scripting and interface"},
      {"render/FLoader.h", "render"},   {"input/FKeys.h", "input"},
      {"app/FGlWindow.cpp", "app shell"}, {"app/main.cpp", "app shell"},
  };
  for (const auto& [file, layer] : cases) {
    const int l = LayerOf(file);
    ASSERT_GE(l, 0) << file;
    EXPECT_STREQ(Layers()[l].Name, layer) << file;
  }
}

}  // namespace
