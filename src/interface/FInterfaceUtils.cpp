// Look-ups of interface elements by name, loading the interface with its
// debug listing, and (below) layout and event delivery.
#include "interface/FInterfaceUtils.h"

#include <memory>
#include <string>
#include <vector>

#include "app/FLogs.h"
#include "assets/FFonts.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"

namespace {

template <class T>
std::optional<int32_t> FindByName(const std::vector<std::unique_ptr<T>>& table, std::string_view name,
                                  const char* kind) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i]->name == name) return static_cast<int32_t>(i);
  WriteLog(std::string("Error: ") + kind + " `" + std::string(name) + "` does not exist", 0);
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> FindFrame(std::string_view name) { return FindByName(FrameTable, name, "Frame"); }
std::optional<int32_t> FindTexture(std::string_view name) { return FindByName(TextureTable, name, "Texture"); }
std::optional<int32_t> FindFontString(std::string_view name) {
  return FindByName(FontStringTable, name, "FontString");
}

// ---- Loading ----------------------------------------------------------------

namespace {

bool Reloading = false;  // LoadInterface under way

void ListFrame(int32_t frame, const std::string& prefix, size_t depth) {
  // Each line may run the interface's "AddLine"; every element is fetched
  // again by index after one, and a table that lost it ends the listing.
  if (frame < 0 || static_cast<size_t>(frame) >= FrameTable.size()) return;
  // Below the deepest nesting the loader builds only a hand-made cycle goes.
  if (depth >= OpenFrameCapacity) return;
  {
    const FrameType& f = *FrameTable[frame];
    WriteLog(prefix + f.name + " : " + std::to_string(f.width) + "x" + std::to_string(f.height), 0);
  }
  const auto childAt = [&](std::vector<int32_t> FrameType::*list, size_t k) -> std::optional<int32_t> {
    if (static_cast<size_t>(frame) >= FrameTable.size()) return std::nullopt;
    const std::vector<int32_t>& l = (*FrameTable[frame]).*list;
    if (k >= l.size()) return std::nullopt;
    return l[k];
  };
  for (size_t k = 0;; ++k) {
    const std::optional<int32_t> i = childAt(&FrameType::childTextures, k);
    if (!i) break;
    if (*i < 0 || static_cast<size_t>(*i) >= TextureTable.size()) continue;
    const TextureType& t = *TextureTable[*i];
    WriteLog(prefix + " Texture: " + t.name + " : " + std::to_string(t.width) + "x" + std::to_string(t.height), 0);
  }
  for (size_t k = 0;; ++k) {
    const std::optional<int32_t> i = childAt(&FrameType::childFontStrings, k);
    if (!i) break;
    if (*i < 0 || static_cast<size_t>(*i) >= FontStringTable.size()) continue;
    FontStringType& s = *FontStringTable[*i];
    const TTextSize size = MeasureText(DefaultFont, s.text);
    s.width = size.Width;
    s.height = size.Height;
    WriteLog(prefix + " FontString: " + s.name + " : " + std::to_string(s.width) + "x" + std::to_string(s.height), 0);
  }
  for (size_t k = 0;; ++k) {
    const std::optional<int32_t> i = childAt(&FrameType::childFrames, k);
    if (!i) break;
    ListFrame(*i, prefix + " ", depth + 1);
  }
}

}  // namespace

void LoadInterface() {
  // A script run by the load (an "OnLoad", "AddLine") must not pull the
  // registry from under it.
  if (Reloading || InterfaceFileLoading()) {
    WriteLog("Error: the interface cannot be reloaded while it loads", 0);
    return;
  }
  Reloading = true;
  struct TDone {
    ~TDone() { Reloading = false; }
  } done;
  ResetInterface();
  // The element table of names and handlers is fixed (FXMLLoader.cpp).
  RestartScripting();
  LoadInterfaceFile(InterfaceRootFile);
  WriteLog("Interface Loaded", 0);
  SetScriptingReady();
  ListInterface(0, "-");
}

void ListInterface(int32_t frame, const std::string& prefix) { ListFrame(frame, prefix, 0); }

// ---- Layout and events
