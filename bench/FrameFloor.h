// The floor a frame is measured against: the same picture (the same
// triangles of the same models for the same units at the same places,
// textured and blended to the same pixels) with the fewest calls and state
// changes this driver allows.
//
// Each unit model becomes one array (its geosets visible at the moment of
// building, in drawing order) with one texture: an atlas of its geosets'
// textures, premultiplied, so that the opaque, alpha-tested, blended and
// additive geosets all come out right under the one blend function
// (GL_ONE, GL_ONE_MINUS_SRC_ALPHA). A frame is then: clear, terrain, one
// texture and pointer set per model and per unit one view test, a matrix and
// a draw call; the selection circles the same way, blended, with one colour
// mask per side; swap. No picking pass and no overlay: those are the game's
// own work, measured apart.
#pragma once

// Builds the floor from the loaded model set at the frame clock's moment.
// Call after the game has drawn a frame (every texture it uses is loaded):
// the atlases take the next texture names. Building again replaces them.
void BuildFloor();

// The scene of the floor: clear, view, terrain, units, circles (no swap).
// The units' arrays come from the program's memory, as the game's do, or,
// with buffers, from buffer objects uploaded once (what the driver could do
// with arrays that never change; the game's drawing hands client arrays over).
void DrawFloorScene(bool buffers);

// The share of pixels (0..1) of the window whose colour differs by more than
// 8 levels in some channel between the game's scene (clear, terrain,
// DrawUnits) and the floor's. With ZABU_FLOOR_DUMP set, both pictures are
// written there as game.ppm and floor.ppm.
double FloorPictureDifference();

// What the floor could not show exactly: alpha-tested texels with partial
// alpha, and texture coordinates outside their texture. 0 for the game's
// content.
int FloorInexact();
