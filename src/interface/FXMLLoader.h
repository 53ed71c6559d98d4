// Interface layer: the interface description, its layout, drawing and events.
// The interface registry: the element classes and the three flat tables of
// frames, textures and font strings the interface description is read into,
// and the loader that reads interface XML files into them. Elements refer to
// each other only by table index; an index stays valid until the next
// ResetInterface (an interface reload). Headless.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

// Which point of an element is anchored, and to which point of the frame it
// is anchored to. Stored in one byte; the values are those of the data.
enum class AnchorPoint : uint8_t {
  TOP = 0,
  BOTTOM = 1,
  LEFT = 2,
  RIGHT = 3,
  CENTER = 4,
  TOPLEFT = 5,
  BOTTOMLEFT = 6,
  TOPRIGHT = 7,
  BOTTOMRIGHT = 8,
};

// A frame's handler scripts: each the text of a chunk, or empty.
struct ScriptsType {
  std::string OnLoad;
  std::string OnUpdate;
  std::string OnClick;  // stored and copied; nothing runs it
  std::string OnEvent;
  std::string OnEnter;  // stored and copied; nothing runs it
  std::string OnLeave;  // stored and copied; nothing runs it
  std::string OnKeyDown;
};

// What every element has. Sizes and positions in interface units (the root
// is 1600 x 1200, origin top left, y downwards).
struct Component {
  int32_t width = 0;
  int32_t height = 0;
  int32_t absLeft = 0;    // written by the layout
  int32_t absTop = 0;     // written by the layout
  bool hidden = false;    // not drawn, no events (has effect on frames only)
  bool virtual_ = false;  // a template for "inherit": not drawn, no events (frames only)
  std::string name;       // looked up case-sensitively, first match wins
  AnchorPoint point = AnchorPoint::TOPLEFT;
  AnchorPoint relativePoint = AnchorPoint::TOPLEFT;
  int32_t relativeTo = 0;  // frame-table index of the frame anchored to
  int32_t x = 0;           // anchor offset
  int32_t y = 0;           // anchor offset, positive downwards
  int32_t parent = 0;      // frame-table index of the parent frame
};

// Children of one kind a frame may hold, and how deep frames nest below the
// root (the loader's open-frame stack has this many slots, the root's included).
inline constexpr size_t ChildCapacity = 512;
inline constexpr size_t OpenFrameCapacity = 512;

struct FrameType : Component {
  bool EnableMouse = false;     // read and inherited; nothing else uses it
  bool EnableKeyboard = false;  // drawn with a dark backdrop
  ScriptsType scripts;
  // Table indices of the children, in document order; at most ChildCapacity
  // each (the count of a kind is the size of its list).
  std::vector<int32_t> childFrames;
  std::vector<int32_t> childTextures;
  std::vector<int32_t> childFontStrings;
};

struct TextureType : Component {
  std::string path;  // handed to the texture cache; empty: nothing is drawn
  // Texture coordinates of the edges, 0 to 1.
  float top = 0;
  float right = 1;
  float bottom = 1;
  float left = 0;
};

struct FontStringType : Component {
  int32_t size = 0;  // read and copied; not used for drawing
  std::string path;  // read and copied; not used for drawing
  std::string text;  // the text shown; width and height are measured from it when drawn
};

inline constexpr int32_t RootFrameWidth = 1600;
inline constexpr int32_t RootFrameHeight = 1200;
inline constexpr const char* RootFrameName = "Interface";

// The tables own their elements; the elements do not move when a table grows,
// so a reference taken from a table lives until the next ResetInterface.
// Empty until the first ResetInterface; from then on FrameTable[0] is the root.
extern std::vector<std::unique_ptr<FrameType>> FrameTable;
extern std::vector<std::unique_ptr<TextureType>> TextureTable;
extern std::vector<std::unique_ptr<FontStringType>> FontStringTable;
// The loader's open frames, the root at the bottom: the last entry is the
// frame whose element is being read (the enclosing frame).
extern std::vector<int32_t> OpenFrameStack;

// Discards every element: the frame table becomes one fresh root frame
// ("Interface", 1600 x 1200, anchored TOPLEFT to itself), the texture and
// font string tables become empty, the open-frame stack holds the root alone.
// Never called while a file loads (no script can reach it).
void ResetInterface();

// ---- Loader -------------------------------------------------------------------
// Bounds that keep hostile or looping data from exhausting the stack or the
// memory. Whatever passes one is skipped with an "Error: " line in the log
// (level Debug) and the load goes on; nothing is half added.

// "Include" xml files nested inside each other. Once passed, every further
// include is refused until the outermost file is read, so a file that
// includes itself twice unwinds instead of branching on.
inline constexpr int IncludeNestingLimit = 32;
// Handled elements nested inside each other, across included files: room for
// the deepest frame nesting with a grouping element at every level.
inline constexpr int ElementNestingLimit = 1024;
// Elements of one kind in the whole interface (inheritance can multiply a
// small file's elements: each copy of a template copies its copies).
inline constexpr size_t TableCapacity = 32768;

// Upper-cases the text and gives the anchor point of that name, TOPLEFT when
// it names none.
AnchorPoint ParseAnchorPoint(std::string_view text);

// Reads one interface file (its name through DataPath) in the current
// context: its frames attach to the enclosing frame (OpenFrameStack). Logs
// "Loading PATH"; a missing file logs "Error: File `PATH` does not exist"; a
// file that is not well-formed XML writes the console line
// "Error loading PATH: MESSAGE" and nothing of it is used.
void LoadInterfaceFile(const std::string& path);

// The same with the file's bytes already in hand (path names it in messages).
void LoadInterfaceBuffer(const std::string& path, std::string_view bytes);

// Handles one node: an element named in the element table ("Ui", "Frames",
// "Scripts", "Script", "Include", "OnLoad", "OnUpdate", "OnClick", "OnEnter",
// "OnLeave", "OnEvent", "OnKeyDown", "Frame", "Texture", "FontString", case
// counting) gets its handler; anything else is skipped with all it holds.
void HandleElement(const pugi::xml_node& node);

// The names of the element table, in its order (docs/interface.md documents each).
std::vector<std::string_view> ElementNames();

// Makes the frame at target a deep copy of the frame at templ: flags, scripts,
// anchor and size, and new copies of the template's child frames, textures and
// font strings (parent: the copy they belong to). "$parent" in a copied name
// becomes the name of the copy's parent, settled parent first; the target's
// own name is kept when it has one. The template's children are those it has
// when the copy starts. Copies that would nest deeper than the open-frame
// stack allows, or overflow a child list or a table, are skipped with a log
// line. The target is taken to be the frame being read (its depth is
// OpenFrameStack's size).
void InheritFrame(int32_t target, int32_t templ);
