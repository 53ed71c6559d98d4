// Interface layer: the interface description, its layout, drawing and events.
// Loading the interface, the look-ups by name, the debug listing, the
// layout of elements, and the delivery of typed characters and game events
// to the frames' handlers. Headless: drawing is in FInterfaceDraw.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface/FXMLLoader.h"

// ---- Look-ups ---------------------------------------------------------------
// Each scans its table from index 0 and gives the index of the first element
// whose name equals the argument exactly (letter case counts). When none does
// it logs, at level Debug, "Error: Frame `NAME` does not exist" (Texture,
// FontString likewise) and gives nothing; the caller takes its default.
std::optional<int32_t> FindFrame(std::string_view name);
std::optional<int32_t> FindTexture(std::string_view name);
std::optional<int32_t> FindFontString(std::string_view name);

// ---- Loading ----------------------------------------------------------------
inline constexpr const char* InterfaceRootFile = "Interface/Interface.xml";

// Rebuilds the whole interface: a fresh registry and script state, the root
// file read with everything it includes, "Interface Loaded", the
// scripting-ready flag set, then the listing. Always runs to the end: missing
// files, parse errors and unknown names are logged and skipped.
void LoadInterface();

// The debug listing of a frame and its subtree at level Debug, starting
// "-Interface : 1600x1200" for the root with the prefix "-". Font strings are
// measured with the measuring font first.
void ListInterface(int32_t frame, const std::string& prefix);

// ---- Layout and events --------------------------------------------------------
struct TAnchorOffset {
  int32_t dx = 0, dy = 0;
};

// The position of an anchor point inside an element's box; halves truncate
// toward zero.
TAnchorOffset AnchorOffset(const Component& e, AnchorPoint p);

// Computes absLeft and absTop of a frame, texture or font string from the
// frame it is anchored to (its position as it stands). Saturates at the
// 32-bit range instead of overflowing. A frame anchored to itself is laid out
// against its parent (logged once per load).
void LayoutComponent(Component& c);

// One pass of the interface, prepared for drawing: what DrawInterfaceFrame
// puts on the screen, in drawing order, in interface units. Texture paths
// and texts are copied as they stood when their element was reached, as if
// it had been drawn then.
struct TInterfaceDrawItem {
  enum class Kind : uint8_t { Backdrop, Texture, Text };
  Kind kind = Kind::Backdrop;
  int32_t left = 0, top = 0, width = 0, height = 0;
  float texLeft = 0, texTop = 0, texRight = 1, texBottom = 1;  // textures
  std::string content;                                         // the texture's path or the font string's text
};
struct TInterfaceDrawList {
  std::vector<TInterfaceDrawItem> items;  // kept between passes: only the first count are this pass's
  size_t count = 0;
};

// Walks a frame and its subtree as drawing does: skips hidden and virtual
// frames with their subtrees, runs each visible frame's "OnUpdate", lays out
// the frame (not the root), then its textures and font strings (measured
// with the measuring font first), appending what is to be drawn to the list;
// then its child frames. Handler errors are logged and the walk goes on.
void PrepareInterfaceFrame(int32_t index, TInterfaceDrawList& list);

// Sets "arg1" to the character code and runs the "OnKeyDown" of every frame
// in table order whose own hidden and virtual flags are clear.
void DeliverKeyPress(int32_t code);

// Sets "event" to the code (1: the unit selection changed) and runs the
// "OnEvent" handlers likewise. Nothing at all in zabu-lite.
void DeliverEvent(int32_t event);

// ---- What the interface asks of the keyboard -----------------------------------
// While set (the script function "HoldKeyboard"), keys type text and nothing
// else: the game's key commands wait. Cleared by every load, so a new
// script state starts with the keyboard free.
extern bool InterfaceHoldsKeyboard;

// Steps the player asked the interface to scroll (Page Up +1, Page Down -1:
// positive goes back to older lines), counted until the interface takes
// them ("TakeScrollSteps"); returns them and starts again from 0. A load
// drops steps nobody took. Saturates instead of overflowing.
void AddScrollSteps(int32_t steps);
int32_t TakeScrollSteps();

// The width of the text in interface units as a font string draws it (the
// drawing font "Fonts/Thorndale16.glf", read here for its measures only;
// the measuring font when that file cannot be read). Re-read by every load.
int32_t DrawnTextWidth(const std::string& text);
