// Render layer: camera, terrain, models, the scene frame and the pointer.
// The frame drawing: one frame's passes in order, and the scene they draw.
//
// GL state between the draw calls of a frame (what each expects and leaves):
// - Matrices: the camera lives in the projection matrix (SetupView), the
//   model-view matrix is the identity between draws. A draw that moves or
//   scales pushes and pops the model-view matrix; DrawOverlay replaces the
//   projection by a pixel ortho (y downward) for the rest of the frame.
// - Client arrays: every draw that enables the vertex or texture-coordinate
//   array disables it again before it returns.
// - Capabilities: DrawTerrain leaves GL_TEXTURE_2D enabled (the units'
//   geosets set their own); DrawModel leaves blending, the alpha test,
//   lighting and texturing off and the colour white; DrawOverlay turns depth
//   testing and texturing off, and each overlay draw (selection box, cursor,
//   text, interface) enables what it needs and turns texturing and blending
//   off again. Depth testing is on from DrawFrame's scene to the overlay.
// - Colour: the circle pass restores the full colour mask; the cursor leaves
//   the colour white.
// - Texture binding: whatever was bound last; every textured draw binds its
//   own texture (UseTexture) first.
#pragma once
#include <cstdint>

// The picking name the next unit gets; 0 at the start of every scene pass, so
// unit number i of Units carries name i.
extern int32_t NameCounter;

// Draws one frame and swaps the buffers. picking is always false from the frame loop.
void DrawFrame(bool picking);
// Terrain (render pass only), units, overlay. The picking pass draws with picking true.
void DrawScene(bool picking);
// The two-dimensional pass: the battlefield additions (FOverlay.h), the
// selection box and the interface (nothing when picking).
void DrawOverlay(bool picking);
