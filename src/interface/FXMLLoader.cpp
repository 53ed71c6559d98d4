// Interface layer: the interface description, its layout, drawing and events.
// The interface registry, and the loader that reads interface XML files into
// it: an element table of names and handlers walked over a pugixml document.
//
// Scripts run by the load (handlers, included script files, the "AddLine" of
// a logged line) may change element fields through the script functions but
// never add, remove or reset elements (FScriptHost.h). Handlers still fetch an
// element by index again after running one, since the table that holds it may
// have grown meanwhile.
#include "interface/FXMLLoader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "base/FConsole.h"
#include "base/FLogs.h"
#include "base/FUtils.h"
#include "interface/FInterfaceUtils.h"
#include "interface/FScriptHost.h"

std::vector<std::unique_ptr<FrameType>> FrameTable;
std::vector<std::unique_ptr<TextureType>> TextureTable;
std::vector<std::unique_ptr<FontStringType>> FontStringTable;
std::vector<int32_t> OpenFrameStack;

void ResetInterface() {
  auto root = std::make_unique<FrameType>();
  root->name = RootFrameName;
  root->width = RootFrameWidth;
  root->height = RootFrameHeight;
  FrameTable.clear();
  FrameTable.push_back(std::move(root));
  TextureTable.clear();
  FontStringTable.clear();
  OpenFrameStack.assign(1, 0);
  OpenFrameStack.reserve(OpenFrameCapacity);
}

namespace {

// ---- Loader state -------------------------------------------------------------
// The bounds on runaway data: how deep the load is now.
struct TLoaderDepth {
  int Elements = 0;              // HandleElement calls under way
  int Includes = 0;              // "Include" xml files under way
  bool IncludeOverflow = false;  // set at the include limit, until the outermost include ends
};
TLoaderDepth Depth;

// Counts a nesting level for the life of a scope, exceptions included (a
// log that cannot be written raises).
struct TDepthScope {
  int& depth;
  explicit TDepthScope(int& d) : depth(d) { ++depth; }
  ~TDepthScope() { --depth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;
};

void Log(const std::string& text) { WriteLog(text, 0); }

void LogSkipped(std::string_view kind, std::string_view name, const std::string& why) {
  ReportError("Error: " + std::string(kind) + " `" + std::string(name) + "` skipped: " + why);
}

// ---- Attribute values ---------------------------------------------------------

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view space = " \t\r\n";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Splits off one leading sign; true when it was '-'. What is left must start
// with a digit (or '.' for numbers), so "+-5", "inf" and "nan" are refused.
bool TakeSign(std::string_view& s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  return negative;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  text = Trimmed(text);
  const bool negative = TakeSign(text);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const uint64_t limit =
      negative ? uint64_t(std::numeric_limits<int32_t>::max()) + 1 : std::numeric_limits<int32_t>::max();
  if (magnitude > limit) return std::nullopt;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

// A decimal number, fractions and exponents allowed ("12.5", "1e1"), whose
// hundredth fits a float.
std::optional<float> ParsePercent(std::string_view text) {
  text = Trimmed(text);
  const bool negative = TakeSign(text);
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const double fraction = (negative ? -value : value) / 100;
  // A double beyond the float range has no float value (converting it is undefined).
  if (!std::isfinite(fraction) || std::abs(fraction) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(fraction);
}

int32_t IntegerValue(const pugi::xml_attribute& a) {
  if (const std::optional<int32_t> v = ParseInteger(a.value())) return *v;
  ReportError(std::string("Error: attribute `") + a.name() + "` value `" + a.value() +
              "` is not a 32-bit integer, 0 taken");
  return 0;
}

float PercentValue(const pugi::xml_attribute& a) {
  if (const std::optional<float> v = ParsePercent(a.value())) return *v;
  ReportError(std::string("Error: attribute `") + a.name() + "` value `" + a.value() + "` is not a number, 0 taken");
  return 0;
}

bool IsTrue(const pugi::xml_node& node, const char* attribute) {
  return std::string_view(node.attribute(attribute).value()) == "true";
}

// The text of a handler or "Script" element: the character data (text and
// CDATA) of every node inside it, in document order, joined unchanged;
// comments are left out. Markup inside a script is thus read as if it were
// not there. Walked without recursion: the nesting is the file's to choose.
std::string TextContent(const pugi::xml_node& node) {
  std::string out;
  pugi::xml_node n = node.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != node && !n.next_sibling()) n = n.parent();
    if (!n || n == node) break;
    n = n.next_sibling();
  }
  return out;
}

// ---- Elements -----------------------------------------------------------------

// The frame whose element is being read; none before the first ResetInterface.
std::optional<int32_t> EnclosingFrame() {
  if (OpenFrameStack.empty()) return std::nullopt;
  const int32_t e = OpenFrameStack.back();
  if (e < 0 || static_cast<size_t>(e) >= FrameTable.size()) return std::nullopt;
  return e;
}

template <class T>
int32_t Append(std::vector<std::unique_ptr<T>>& table) {
  table.push_back(std::make_unique<T>());
  return static_cast<int32_t>(table.size() - 1);
}

// Why one more element does not fit the table or the enclosing frame's list
// of that kind; nothing when it fits.
std::optional<std::string> NoRoom(size_t tableSize, size_t listSize, std::string_view listKind, int32_t enclosing) {
  if (tableSize >= TableCapacity) return "the interface holds " + std::to_string(TableCapacity) + " of them already";
  if (listSize >= ChildCapacity)
    return "`" + FrameTable[enclosing]->name + "` holds " + std::to_string(ChildCapacity) + " " +
           std::string(listKind) + " already";
  return std::nullopt;
}

// The same for an element of the file, logging why it is skipped.
bool Room(std::string_view kind, std::string_view name, size_t tableSize, size_t listSize, std::string_view listKind,
          int32_t enclosing) {
  const std::optional<std::string> why = NoRoom(tableSize, listSize, listKind, enclosing);
  if (why) LogSkipped(kind, name, *why);
  return !why;
}

// Copies skipped by one InheritFrame: the first is logged with its reason,
// the rest only counted (a full table can refuse thousands).
struct TCopySkips {
  size_t count = 0;
  void Note(std::string_view kind, std::string_view name, const std::string& why) {
    if (count++ == 0) LogSkipped(kind, name, why);
  }
  // After the copy (not a destructor: the log may raise).
  void Report() const {
    if (count > 1) ReportError("Error: " + std::to_string(count - 1) + " more copied elements skipped");
  }
};

// The fields every new element starts from, for a parent frame.
void SetDefaults(Component& c, int32_t parent) {
  c.parent = parent;
  c.x = c.y = 0;
  c.point = c.relativePoint = AnchorPoint::TOPLEFT;
  c.relativeTo = parent;
  c.name.clear();
  c.width = FrameTable[parent]->width;
  c.height = FrameTable[parent]->height;
  c.hidden = c.virtual_ = false;
}

// "name", "width", "height", "hidden", "virtual" and the "Anchor" children,
// each overriding what came before.
void ApplyCommon(Component& c, const pugi::xml_node& node) {
  if (const pugi::xml_attribute a = node.attribute("name")) c.name = a.value();
  if (const pugi::xml_attribute a = node.attribute("width")) c.width = IntegerValue(a);
  if (const pugi::xml_attribute a = node.attribute("height")) c.height = IntegerValue(a);
  if (IsTrue(node, "hidden")) c.hidden = true;
  if (IsTrue(node, "virtual")) c.virtual_ = true;
  for (const pugi::xml_node anchor : node.children("Anchor")) {
    if (const pugi::xml_attribute a = anchor.attribute("x")) c.x = IntegerValue(a);
    if (const pugi::xml_attribute a = anchor.attribute("y")) c.y = IntegerValue(a);
    if (const pugi::xml_attribute a = anchor.attribute("point")) c.point = ParseAnchorPoint(a.value());
    if (const pugi::xml_attribute a = anchor.attribute("relativePoint")) c.relativePoint = ParseAnchorPoint(a.value());
    if (const pugi::xml_attribute a = anchor.attribute("relativeTo")) {
      if (const std::optional<int32_t> f = FindFrame(a.value())) {
        // Anchored to itself a frame would move by its offset on every
        // pass: it is anchored to its parent instead.
        if (FrameTable[size_t(*f)].get() == &c) {
          ReportError("Error: Frame `" + c.name + "` is anchored to itself; anchored to its parent");
          c.relativeTo = c.parent;
        } else {
          c.relativeTo = *f;
        }
      }
    }
  }
}

std::string ReplaceParent(std::string_view name, std::string_view parentName) {
  constexpr std::string_view marker = "$parent";
  std::string out;
  for (size_t at = 0;;) {
    const size_t found = name.find(marker, at);
    out += name.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at);
    if (found == std::string_view::npos) return out;
    out += parentName;
    at = found + marker.size();
  }
}

// A copy's component fields from its template element; its parent is set.
void CopyComponent(Component& copy, const Component& from, std::string name) {
  copy.width = from.width;
  copy.height = from.height;
  copy.hidden = from.hidden;
  copy.virtual_ = false;
  copy.name = std::move(name);
  copy.point = from.point;
  copy.relativePoint = from.relativePoint;
  copy.x = from.x;
  copy.y = from.y;
  copy.relativeTo = copy.parent;
}

// InheritFrame, with the target's depth below the root and whether its name
// is already final.
void InheritInto(int32_t target, int32_t templ, bool keepName, size_t depth, TCopySkips& skips) {
  // A snapshot: the template may be the target itself or a frame around it,
  // whose lists the copy must not see grow.
  const FrameType from = *FrameTable[templ];
  {
    FrameType& t = *FrameTable[target];
    t.EnableMouse = from.EnableMouse;
    t.EnableKeyboard = from.EnableKeyboard;
    t.scripts = from.scripts;
    const std::string& parentName = FrameTable[t.parent]->name;
    CopyComponent(t, from, keepName ? t.name : ReplaceParent(from.name, parentName));
  }
  const std::string targetName = FrameTable[target]->name;

  for (const int32_t child : from.childFrames) {
    const std::string& childName = FrameTable[child]->name;
    if (depth + 1 >= OpenFrameCapacity) {
      skips.Note("Frame", childName, "copy nests deeper than " + std::to_string(OpenFrameCapacity - 1));
      continue;
    }
    if (const auto why = NoRoom(FrameTable.size(), FrameTable[target]->childFrames.size(), "child frames", target)) {
      skips.Note("Frame", childName, *why);
      continue;
    }
    const int32_t n = Append(FrameTable);
    FrameTable[n]->parent = target;
    FrameTable[target]->childFrames.push_back(n);
    InheritInto(n, child, false, depth + 1, skips);
  }
  for (const int32_t i : from.childTextures) {
    const TextureType& tex = *TextureTable[i];
    if (const auto why = NoRoom(TextureTable.size(), FrameTable[target]->childTextures.size(), "textures", target)) {
      skips.Note("Texture", tex.name, *why);
      continue;
    }
    const int32_t n = Append(TextureTable);
    TextureType& copy = *TextureTable[n];
    copy.parent = target;
    CopyComponent(copy, tex, ReplaceParent(tex.name, targetName));
    copy.path = tex.path;
    copy.top = tex.top;
    copy.right = tex.right;
    copy.bottom = tex.bottom;
    copy.left = tex.left;
    FrameTable[target]->childTextures.push_back(n);
  }
  for (const int32_t i : from.childFontStrings) {
    const FontStringType& fs = *FontStringTable[i];
    if (const auto why =
            NoRoom(FontStringTable.size(), FrameTable[target]->childFontStrings.size(), "font strings", target)) {
      skips.Note("FontString", fs.name, *why);
      continue;
    }
    const int32_t n = Append(FontStringTable);
    FontStringType& copy = *FontStringTable[n];
    copy.parent = target;
    CopyComponent(copy, fs, ReplaceParent(fs.name, targetName));
    copy.size = fs.size;
    copy.path = fs.path;
    copy.text = fs.text;
    FrameTable[target]->childFontStrings.push_back(n);
  }
}

// ---- Handlers -----------------------------------------------------------------

void HandleChildren(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) HandleElement(child);
}

void HandleScript(const pugi::xml_node& node) {
  if (const pugi::xml_attribute file = node.attribute("file")) ConsoleAddLine(file.value());
  if (const std::string text = TextContent(node); !text.empty()) ConsoleAddLine(text);
}

void HandleInclude(const pugi::xml_node& node) {
  if (const pugi::xml_attribute lua = node.attribute("lua")) ScriptHost.RunFile(lua.value());
  const pugi::xml_attribute xml = node.attribute("xml");
  if (!xml || Depth.IncludeOverflow) return;
  const std::string path = xml.value();
  if (Depth.Includes >= IncludeNestingLimit) {
    Depth.IncludeOverflow = true;
    ReportError("Error: includes nested deeper than " + std::to_string(IncludeNestingLimit) + ", `" + path +
                "` not read");
    return;
  }
  {
    TDepthScope scope(Depth.Includes);
    LoadInterfaceFile(path);
  }
  if (Depth.Includes == 0) Depth.IncludeOverflow = false;
}

template <std::string ScriptsType::*Field>
void HandleHandler(const pugi::xml_node& node) {
  if (const std::optional<int32_t> e = EnclosingFrame()) FrameTable[*e]->scripts.*Field = TextContent(node);
}

void HandleOnLoad(const pugi::xml_node& node) {
  const std::optional<int32_t> e = EnclosingFrame();
  if (!e) return;
  const std::string text = TextContent(node);
  FrameTable[*e]->scripts.OnLoad = text;
  if (!text.empty()) ScriptHost.RunChunk(text);  // nothing of the frame is used after
}

void HandleFrame(const pugi::xml_node& node) {
  const std::optional<int32_t> enclosing = EnclosingFrame();
  if (!enclosing) return;
  const int32_t e = *enclosing;
  const std::string_view ownName = node.attribute("name").value();
  if (OpenFrameStack.size() >= OpenFrameCapacity) {
    LogSkipped("Frame", ownName, "frames nest at most " + std::to_string(OpenFrameCapacity - 1) + " deep");
    return;
  }
  if (!Room("Frame", ownName, FrameTable.size(), FrameTable[e]->childFrames.size(), "child frames", e)) return;

  const int32_t f = Append(FrameTable);
  {
    int32_t parent = e;
    if (const pugi::xml_attribute a = node.attribute("parent"))
      if (const std::optional<int32_t> p = FindFrame(a.value())) parent = *p;
    SetDefaults(*FrameTable[f], parent);
    if (const pugi::xml_attribute a = node.attribute("name")) FrameTable[f]->name = a.value();
    if (const pugi::xml_attribute a = node.attribute("inherit"))
      if (const std::optional<int32_t> t = FindFrame(a.value())) {
        TCopySkips skips;
        InheritInto(f, *t, bool(node.attribute("name")), OpenFrameStack.size(), skips);
        skips.Report();
      }
    FrameType& frame = *FrameTable[f];
    ApplyCommon(frame, node);
    if (IsTrue(node, "EnableMouse")) frame.EnableMouse = true;
    if (IsTrue(node, "EnableKeyboard")) frame.EnableKeyboard = true;
  }
  OpenFrameStack.push_back(f);
  FrameTable[e]->childFrames.push_back(f);
  HandleChildren(node);
  OpenFrameStack.pop_back();
}

void HandleTexture(const pugi::xml_node& node) {
  const std::optional<int32_t> enclosing = EnclosingFrame();
  if (!enclosing) return;
  const int32_t e = *enclosing;
  if (!Room("Texture", node.attribute("name").value(), TextureTable.size(), FrameTable[e]->childTextures.size(),
            "textures", e))
    return;
  const int32_t i = Append(TextureTable);
  TextureType& t = *TextureTable[i];
  SetDefaults(t, e);
  ApplyCommon(t, node);
  t.path = node.attribute("path").value();
  t.top = 0;
  t.right = 1;
  t.bottom = 1;
  t.left = 0;
  if (const pugi::xml_attribute a = node.attribute("top")) t.top = PercentValue(a);
  if (const pugi::xml_attribute a = node.attribute("left")) t.left = PercentValue(a);
  if (const pugi::xml_attribute a = node.attribute("bottom")) t.bottom = PercentValue(a);
  if (const pugi::xml_attribute a = node.attribute("right")) t.right = PercentValue(a);
  FrameTable[e]->childTextures.push_back(i);
}

void HandleFontString(const pugi::xml_node& node) {
  const std::optional<int32_t> enclosing = EnclosingFrame();
  if (!enclosing) return;
  const int32_t e = *enclosing;
  if (!Room("FontString", node.attribute("name").value(), FontStringTable.size(),
            FrameTable[e]->childFontStrings.size(), "font strings", e))
    return;
  const int32_t i = Append(FontStringTable);
  FontStringType& s = *FontStringTable[i];
  SetDefaults(s, e);
  ApplyCommon(s, node);
  s.size = 0;
  if (const pugi::xml_attribute a = node.attribute("size")) s.size = IntegerValue(a);
  s.path = node.attribute("path").value();
  s.text = node.attribute("text").value();
  FrameTable[e]->childFontStrings.push_back(i);
}

// The element table: names compared in this order, the first equal one handles.
struct TElementEntry {
  std::string_view name;
  void (*handler)(const pugi::xml_node&);
};

const std::array<TElementEntry, 15> ElementTable = {{
    {"Ui", HandleChildren},
    {"Frames", HandleChildren},
    {"Scripts", HandleChildren},
    {"Script", HandleScript},
    {"Include", HandleInclude},
    {"OnLoad", HandleOnLoad},
    {"OnUpdate", HandleHandler<&ScriptsType::OnUpdate>},
    {"OnClick", HandleHandler<&ScriptsType::OnClick>},
    {"OnEnter", HandleHandler<&ScriptsType::OnEnter>},
    {"OnLeave", HandleHandler<&ScriptsType::OnLeave>},
    {"OnEvent", HandleHandler<&ScriptsType::OnEvent>},
    {"OnKeyDown", HandleHandler<&ScriptsType::OnKeyDown>},
    {"Frame", HandleFrame},
    {"Texture", HandleTexture},
    {"FontString", HandleFontString},
}};

}  // namespace

AnchorPoint ParseAnchorPoint(std::string_view text) {
  static constexpr std::array<std::string_view, 9> Names = {"TOP",     "BOTTOM",     "LEFT",     "RIGHT",      "CENTER",
                                                            "TOPLEFT", "BOTTOMLEFT", "TOPRIGHT", "BOTTOMRIGHT"};
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (size_t i = 0; i < Names.size(); ++i)
    if (upper == Names[i]) return static_cast<AnchorPoint>(i);
  return AnchorPoint::TOPLEFT;
}

void HandleElement(const pugi::xml_node& node) {
  if (node.type() != pugi::node_element) return;
  const std::string_view name = node.name();
  const auto entry =
      std::find_if(ElementTable.begin(), ElementTable.end(), [&](const TElementEntry& e) { return e.name == name; });
  if (entry == ElementTable.end()) return;
  if (Depth.Elements >= ElementNestingLimit) {
    ReportError("Error: elements nested deeper than " + std::to_string(ElementNestingLimit) + ", `" +
                std::string(name) + "` skipped");
    return;
  }
  TDepthScope scope(Depth.Elements);
  entry->handler(node);
}

std::vector<std::string_view> ElementNames() {
  std::vector<std::string_view> names;
  for (const TElementEntry& e : ElementTable) names.push_back(e.name);
  return names;
}

void LoadInterfaceFile(const std::string& path) {
  Log("Loading " + path);
  std::error_code ec;
  if (!std::filesystem::exists(DataPath(path), ec)) {
    ReportError("Error: File `" + path + "` does not exist");
    return;
  }
  std::error_code why;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, &why);
  if (!bytes) {
    ConsoleAddLine("Error loading " + path + ": " + why.message());
    return;
  }
  LoadInterfaceBuffer(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void LoadInterfaceBuffer(const std::string& path, std::string_view bytes) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    ConsoleAddLine("Error loading " + path + ": " + parsed.description());
    return;
  }
  HandleElement(doc.document_element());
}

void InheritFrame(int32_t target, int32_t templ) {
  const auto valid = [](int32_t i) { return i >= 0 && static_cast<size_t>(i) < FrameTable.size(); };
  if (!valid(target) || !valid(templ) || !valid(FrameTable[target]->parent)) {
    ReportError("Error: InheritFrame(" + std::to_string(target) + ", " + std::to_string(templ) + ") names no frame");
    return;
  }
  TCopySkips skips;
  InheritInto(target, templ, !FrameTable[target]->name.empty(), OpenFrameStack.size(), skips);
  skips.Report();
}
