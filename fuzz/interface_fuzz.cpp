// Interface loader: any bytes as "Interface/Interface.xml" (which may include
// itself) load to the end and leave a registry whose lists name every element
// once, in range and within the capacities, with the open-frame stack back to
// the root; a layout pass over every element then stays in range too.
// Scripts run on a stand-in host (FakeHost below). The files live in a
// temporary folder that is the working directory only while an input runs,
// so libFuzzer's relative corpus paths keep working (give -artifact_prefix
// as an absolute path: a crash is written from inside the folder).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/FLogs.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FScriptHost.h"
#include "interface/FXMLLoader.h"

namespace {

// ---- A stand-in script host ----------------------------------------------------
// No Lua, so no script the input spells can loop or touch the machine. A chunk
// (or a script file, by its path) that names one of the words below does what
// a script function can do to the registry: hide or show every frame, change
// every text and texture path, log a line; "nest" runs the chunk again inside
// itself, as deep as the real host lets chunks nest.
int ChunkDepth = 0;

void FakeRunChunk(std::string_view text) {
  if (ChunkDepth >= 32) return;
  ++ChunkDepth;
  const auto has = [&](std::string_view word) { return text.find(word) != std::string_view::npos; };
  if (has("hide") || has("show"))
    for (auto& f : FrameTable) f->hidden = has("hide");
  if (has("text"))
    for (auto& s : FontStringTable) s->text = std::string(text.substr(0, 40));
  if (has("path"))
    for (auto& t : TextureTable) t->path = std::string(text.substr(0, 40));
  if (has("log")) WriteLog("Error: " + std::string(text.substr(0, 40)), 0);
  if (has("nest")) FakeRunChunk(text);
  --ChunkDepth;
}

void FakeRunFile(const std::string& path) {
  WriteLog("Loading " + path, 0);
  FakeRunChunk(path);  // the path stands for the script: "hide.lua" hides
}

const TScriptHost FakeHost{
    .Restart = [] {},
    .SetReady = [] {},
    .RunChunk = FakeRunChunk,
    .RunFile = FakeRunFile,
    .SetGlobalNumber = [](const std::string&, double) {},
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every element is listed once, by a frame read before it.
void CheckRegistry() {
  Check(!FrameTable.empty() && FrameTable.size() <= TableCapacity);
  Check(TextureTable.size() <= TableCapacity && FontStringTable.size() <= TableCapacity);
  std::vector<int> frames(FrameTable.size()), textures(TextureTable.size()), strings(FontStringTable.size());
  std::vector<size_t> depth(FrameTable.size(), 0);
  const auto inFrames = [](int32_t i) { return i >= 0 && size_t(i) < FrameTable.size(); };
  for (size_t f = 0; f < FrameTable.size(); ++f) {
    const FrameType& frame = *FrameTable[f];
    Check(inFrames(frame.parent) && inFrames(frame.relativeTo));
    Check(frame.childFrames.size() <= ChildCapacity && frame.childTextures.size() <= ChildCapacity &&
          frame.childFontStrings.size() <= ChildCapacity);
    for (const int32_t c : frame.childFrames) {
      Check(inFrames(c) && size_t(c) > f);
      ++frames[size_t(c)];
      depth[size_t(c)] = depth[f] + 1;
      Check(depth[size_t(c)] < OpenFrameCapacity);
    }
    for (const int32_t c : frame.childTextures) {
      Check(c >= 0 && size_t(c) < TextureTable.size());
      ++textures[size_t(c)];
    }
    for (const int32_t c : frame.childFontStrings) {
      Check(c >= 0 && size_t(c) < FontStringTable.size());
      ++strings[size_t(c)];
    }
  }
  for (size_t i = 1; i < frames.size(); ++i) Check(frames[i] == 1);
  for (const int n : textures) Check(n == 1);
  for (const int n : strings) Check(n == 1);
  for (const auto& t : TextureTable) Check(inFrames(t->parent) && inFrames(t->relativeTo));
  for (const auto& s : FontStringTable) Check(inFrames(s->parent) && inFrames(s->relativeTo));
  Check(OpenFrameStack == std::vector<int32_t>{0});
}

}  // namespace

namespace {
std::string WorkDir;
int HomeDir = -1;  // the working directory libFuzzer was started in
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WorkDir = (std::filesystem::temp_directory_path() / "zabu-fuzz-interface-XXXXXX").string();
  HomeDir = open(".", O_RDONLY | O_DIRECTORY);
  if (!mkdtemp(WorkDir.data()) || HomeDir < 0) std::abort();
  std::filesystem::create_directories(std::filesystem::path(WorkDir) / "Interface");
  ScriptHost = FakeHost;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (chdir(WorkDir.c_str()) != 0) std::abort();
  OpenLog();  // a fresh log per input, so it does not grow for the whole run
  {
    std::ofstream f(InterfaceRootFile, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  LoadInterface();
  CheckRegistry();
  for (auto& f : FrameTable) LayoutComponent(*f);
  for (auto& t : TextureTable) LayoutComponent(*t);
  for (auto& s : FontStringTable) LayoutComponent(*s);
  if (fchdir(HomeDir) != 0) std::abort();
  return 0;
}
