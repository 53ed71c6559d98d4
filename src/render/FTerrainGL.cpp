// Render layer: camera, terrain, models, the scene frame and the pointer.
// Terrain drawing: one indexed draw of the visible tiles.
#include <GL/gl.h>

#include "assets/FTextures.h"
#include "render/FTerrain.h"

void DrawTerrain() {
  if (Squares.Vertices.empty()) return;  // not generated: nothing to draw from
  // Kept between frames only to spare the allocation.
  static std::vector<uint32_t> indices;
  VisibleTerrainIndices(indices);

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnable(GL_TEXTURE_2D);
  UseTexture(TerrainTile.TextureName);
  glVertexPointer(2, GL_FLOAT, 0, Squares.Vertices.data());
  glTexCoordPointer(2, GL_DOUBLE, 0, Squares.TextureCoordinates.data());
  glDrawElements(GL_QUADS, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
