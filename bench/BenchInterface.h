// A HUD-like interface for the benchmarks: 60 frames in 6 panels with a
// texture and a font string each, 20 of them with "OnUpdate" handlers that
// read game values and set texts.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "assets/FFonts.h"
#include "interface/FXMLLoader.h"
#include "scripting/FLua.h"

namespace bench {

// A measuring font with glyphs 32..126, each 8 x 14 pixels.
inline void MakeMeasuringFont() {
  // Starts from a blank font, so no value of an earlier font survives in the fields not set below.
  DefaultFont = GlfFont{};
  DefaultFont.TexWidth = DefaultFont.TexHeight = 256;
  DefaultFont.StartChar = 32;
  DefaultFont.EndChar = 126;
  // The codes 32..126 make 126 - 32 + 1 = 95 entries. Glyph sizes are fractions of the 256-pixel
  // texture: 8 pixels are 0.03125 of its width.
  DefaultFont.Chars.assign(95, GlfChar{8.0f / 256, 14.0f / 256, 0, 0, 0, 0});
}

// Links a new element to its parent from both sides: the parent's child list gets the index the
// element is about to have, so that push must come before the table grows. The tables hold
// pointers, so growth moves no element, and references to earlier elements or their child lists
// stay valid.
template <class T>
T& Append(std::vector<std::unique_ptr<T>>& table, std::vector<int32_t>& children, int32_t parent) {
  auto e = std::make_unique<T>();
  e->parent = e->relativeTo = parent;
  e->width = 120;
  e->height = 30;
  children.push_back(static_cast<int32_t>(table.size()));
  table.push_back(std::move(e));
  return *table.back();
}

// A fresh script state and the 60 frames.
inline void BuildInterface() {
  ResetInterface();
  ScriptHost = LuaScriptHost;
  RestartScripting();
  // Gives scripts that call AddLine a function to find; it does nothing.
  RunChunk("function AddLine(t) end");
  int handlers = 0;
  for (int p = 0; p < 6; ++p) {
    auto& panel = Append(FrameTable, FrameTable[0]->childFrames, 0);
    const auto panelIndex = static_cast<int32_t>(FrameTable.size() - 1);
    panel.name = "Panel" + std::to_string(p);
    panel.EnableKeyboard = true;
    panel.width = 260;
    panel.height = 400;
    panel.x = 270 * p;
    panel.point = panel.relativePoint = AnchorPoint::BOTTOMLEFT;
    for (int i = 0; i < 9; ++i) {
      auto& leaf = Append(FrameTable, FrameTable[static_cast<size_t>(panelIndex)]->childFrames, panelIndex);
      const auto leafIndex = static_cast<int32_t>(FrameTable.size() - 1);
      leaf.name = panel.name + "Row" + std::to_string(i);
      leaf.y = 40 * i;
      leaf.point = leaf.relativePoint = AnchorPoint::TOP;
      auto& tex = Append(TextureTable, FrameTable[static_cast<size_t>(leafIndex)]->childTextures, leafIndex);
      tex.path = "Textures/Interface/Panel.tga";
      auto& text = Append(FontStringTable, FrameTable[static_cast<size_t>(leafIndex)]->childFontStrings, leafIndex);
      text.name = leaf.name + "Text";
      text.text = "Row " + std::to_string(i);
      text.point = text.relativePoint = AnchorPoint::CENTER;
      // The first 20 leaves get a handler: all nine rows of Panel0 and Panel1, then Row0 and Row1
      // of Panel2.
      if (handlers < 20) {
        ++handlers;
        leaf.scripts.OnUpdate =
            "local id = GetUnitSelectedID(0)\n"
            "if id >= 0 then SetText('" +
            text.name +
            "', GetUnitNamebyID(id) .. ' ' .. GetHP(id)) "
            "else SetText('" +
            text.name + "', 'FPS ' .. GetFPS()) end";
      }
    }
  }
}

}  // namespace bench
