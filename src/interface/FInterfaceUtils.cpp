// Interface layer: the interface description, its layout, drawing and events.
// Look-ups of interface elements by name, loading the interface with its
// debug listing, and (below) layout and event delivery.
#include "interface/FInterfaceUtils.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/FFonts.h"
#include "base/FBuild.h"
#include "base/FLogs.h"
#include "interface/FScriptHost.h"
#include "interface/FXMLLoader.h"

namespace {

template <class T>
std::optional<int32_t> FindByName(const std::vector<std::unique_ptr<T>>& table, std::string_view name,
                                  const char* kind) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i]->name == name) return static_cast<int32_t>(i);
  ReportError(std::string("Error: ") + kind + " `" + std::string(name) + "` does not exist");
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> FindFrame(std::string_view name) { return FindByName(FrameTable, name, "Frame"); }
std::optional<int32_t> FindTexture(std::string_view name) { return FindByName(TextureTable, name, "Texture"); }
std::optional<int32_t> FindFontString(std::string_view name) { return FindByName(FontStringTable, name, "FontString"); }

// ---- Loading ----------------------------------------------------------------

namespace {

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

// Only the start-up and the F1 command load: no script function can, so a
// load never runs under another.
bool InterfaceHoldsKeyboard = false;

namespace {
int32_t ScrollSteps = 0;
// The drawing font's measures; empty until first asked for after a load.
std::optional<GlfFont> DrawnFont;
}  // namespace

void LoadInterface() {
  InterfaceHoldsKeyboard = false;
  ScrollSteps = 0;
  DrawnFont.reset();
  ResetInterface();
  // The element table of names and handlers is fixed (FXMLLoader.cpp).
  ScriptHost.Restart();
  LoadInterfaceFile(InterfaceRootFile);
  WriteLog("Interface Loaded", 0);
  ScriptHost.SetReady();
  ListInterface(0, "-");
}

void ListInterface(int32_t frame, const std::string& prefix) { ListFrame(frame, prefix, 0); }

void AddScrollSteps(int32_t steps) {
  ScrollSteps = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ScrollSteps} + steps, -1000000, 1000000));
}

int32_t TakeScrollSteps() { return std::exchange(ScrollSteps, 0); }

int32_t DrawnTextWidth(const std::string& text) {
  if (!DrawnFont) {
    DrawnFont.emplace();
    try {
      std::vector<uint8_t> image;  // not drawn from here
      ReadGlfFile(std::string("Fonts/") + DefaultFontName + ".glf", *DrawnFont, image);
    } catch (const TFontError&) {
      *DrawnFont = DefaultFont;
    }
  }
  return MeasureText(*DrawnFont, text).Width;
}

// ---- Layout and events
namespace {

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const FrameType* FrameAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= FrameTable.size()) return nullptr;
  return FrameTable[static_cast<size_t>(index)].get();
}

// Runs one handler text of every frame whose own flags let it hear events.
// By index, re-reading the table each time: a handler may hide a frame (it
// then hears nothing more at once) or change the registry.
void RunForEveryFrame(std::string ScriptsType::*handler) {
  for (size_t i = 0; i < FrameTable.size(); ++i) {
    const FrameType& f = *FrameTable[i];
    if (f.hidden || f.virtual_ || (f.scripts.*handler).empty()) continue;
    const std::string text = f.scripts.*handler;  // the frame's text may change while it runs
    ScriptHost.RunChunk(text);
  }
}

}  // namespace

TAnchorOffset AnchorOffset(const Component& e, AnchorPoint p) {
  const int32_t w = e.width, h = e.height;
  switch (p) {
    case AnchorPoint::TOP: return {w / 2, 0};
    case AnchorPoint::BOTTOM: return {w / 2, h};
    case AnchorPoint::LEFT: return {0, h / 2};
    case AnchorPoint::RIGHT: return {w, h / 2};
    case AnchorPoint::CENTER: return {w / 2, h / 2};
    case AnchorPoint::TOPLEFT: return {0, 0};
    case AnchorPoint::BOTTOMLEFT: return {0, h};
    case AnchorPoint::TOPRIGHT: return {w, 0};
    case AnchorPoint::BOTTOMRIGHT: return {w, h};
  }
  return {0, 0};
}

void LayoutComponent(Component& c) {
  const FrameType* r = FrameAt(c.relativeTo);
  // A frame anchored to itself would move by its offset on every pass until
  // it left the screen: it is laid out against its parent instead (the loader
  // logs the anchor once).
  if (r == &c || !r) r = FrameAt(c.parent);
  if (r == &c || !r) r = FrameAt(0);
  if (!r) return;
  const TAnchorOffset to = AnchorOffset(*r, c.relativePoint);
  const TAnchorOffset own = AnchorOffset(c, c.point);
  // 64-bit sums of 32-bit terms cannot overflow; the result is held to the
  // 32-bit range so anchor chains with huge offsets stay put at the edge.
  c.absLeft = Saturate(int64_t{c.x} + r->absLeft + to.dx - own.dx);
  c.absTop = Saturate(int64_t{c.y} + r->absTop + to.dy - own.dy);
}

namespace {

TInterfaceDrawItem& NextItem(TInterfaceDrawList& list, TInterfaceDrawItem::Kind kind, const Component& c) {
  if (list.count == list.items.size()) list.items.emplace_back();
  TInterfaceDrawItem& item = list.items[list.count++];
  item.kind = kind;
  item.left = c.absLeft;
  item.top = c.absTop;
  item.width = c.width;
  item.height = c.height;
  return item;
}

}  // namespace

// Elements are reached by index throughout: a handler run here may change
// the registry's contents (texts, paths, visibility), and an index stays
// valid until the next load, which no handler can start.
void PrepareInterfaceFrame(int32_t index, TInterfaceDrawList& list) {
  if (index < 0 || static_cast<size_t>(index) >= FrameTable.size()) return;
  const auto i = static_cast<size_t>(index);
  if (FrameTable[i]->hidden || FrameTable[i]->virtual_) return;
  if (!FrameTable[i]->scripts.OnUpdate.empty()) {
    const std::string text = FrameTable[i]->scripts.OnUpdate;
    ScriptHost.RunChunk(text);
  }
  FrameType& f = *FrameTable[i];
  if (index != 0) LayoutComponent(f);
  if (f.EnableKeyboard) NextItem(list, TInterfaceDrawItem::Kind::Backdrop, f);
  for (const int32_t t : f.childTextures) {
    TextureType& texture = *TextureTable[static_cast<size_t>(t)];
    LayoutComponent(texture);
    if (texture.path.empty()) continue;
    TInterfaceDrawItem& item = NextItem(list, TInterfaceDrawItem::Kind::Texture, texture);
    item.texLeft = texture.left;
    item.texTop = texture.top;
    item.texRight = texture.right;
    item.texBottom = texture.bottom;
    item.content = texture.path;
  }
  for (const int32_t s : f.childFontStrings) {
    FontStringType& text = *FontStringTable[static_cast<size_t>(s)];
    const TTextSize size = MeasureText(DefaultFont, text.text);
    text.width = size.Width;
    text.height = size.Height;
    LayoutComponent(text);
    NextItem(list, TInterfaceDrawItem::Kind::Text, text).content = text.text;
  }
  for (const int32_t c : f.childFrames) PrepareInterfaceFrame(c, list);
}

void DeliverKeyPress(int32_t code) {
  ScriptHost.SetGlobalNumber("arg1", code);
  RunForEveryFrame(&ScriptsType::OnKeyDown);
}

void DeliverEvent(int32_t event) {
  if constexpr (LiteBuild) return;  // zabu-lite has no interface events at all
  ScriptHost.SetGlobalNumber("event", event);
  RunForEveryFrame(&ScriptsType::OnEvent);
}
