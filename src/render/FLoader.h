// Render layer: camera, terrain, models, the scene frame and the pointer.
// The model set and the drawing of units and models.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/FStructure.h"

// Indices into ModelSet.
enum : int {
  ModelAltar = 0,
  ModelCrate = 1,
  ModelZergling = 2,
  ModelSelectionCircle = 3,
  ModelSelectionCircleLight = 4,
  ModelFlag = 5,
};

// Loaded once at start-up; zabu-lite does not load the flag.
extern std::vector<MdxModel> ModelSet;

void LoadModelSet();

// Raises "Range check error" when a geoset's triangles or texture coordinates
// would make the drawing read outside the geoset's vertex arrays.
void CheckDrawable(const MdxModel& model);

// The palette entry (render/FOverlay.h) the team-colour layers take in the
// next draws; DrawUnits sets it for each unit from its owner. Entry 0, the
// local side's, is the team-colour texture under the colour (1, 0, 0); any
// other entry a white texture under that entry's colour.
extern int TeamColourIndex;

// Draws the visible geosets (at most the first six) at the current
// transformation; (x, y, z) is the model's position, for the frustum test only.
void DrawModel(const MdxModel& model, bool picking, int32_t sequence, int64_t now, float x, float y, float z);
void SetupLayers(const MdxModel& model, int32_t sequence, int64_t modelTime, int geoset);

// Every unit with its circle, then the placement ghost.
void DrawUnits(bool picking);
