// The frame drawing: one frame's passes in order, and the scene they draw.
#pragma once
#include <cstdint>

// The picking name the next unit gets; 0 at the start of every scene pass, so
// unit number i of Units carries name i.
extern int32_t NameCounter;

// Draws one frame and swaps the buffers. picking is always false from the frame loop.
void DrawFrame(bool picking);
// Terrain (render pass only), units, overlay. The picking pass draws with picking true.
void DrawScene(bool picking);
// The two-dimensional pass: selection box and interface (nothing when picking).
void DrawOverlay(bool picking);
