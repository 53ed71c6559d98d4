// Interface layer: the interface description, its layout, drawing and events.
// Drawing the interface (FInterfaceDrawGL.cpp; the context must be current).
// Only the scene frame's overlay calls it, with the model-view matrix scaled
// from the root's 1600 x 1200 to the window.
#pragma once
#include <cstdint>

// Draws the frame and its subtree: runs each visible frame's "OnUpdate", lays
// it out, draws its backdrop, textures, font strings and child frames, in
// that order. Hidden and virtual frames are skipped with their subtrees.
void DrawInterfaceFrame(int32_t index);
