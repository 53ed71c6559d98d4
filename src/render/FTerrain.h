// Render layer: camera, terrain, models, the scene frame and the pointer.
// The ground: 80 x 80 flat tiles of 64 x 64 world units (4 x 4 map cells),
// each showing one randomly chosen grass cell of the texture atlas. Built once
// at start-up, drawn every render pass (never in the picking pass).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int TerrainTiles = 80;               // along each axis
inline constexpr int TerrainTileSize = 64;            // world units
inline constexpr float TerrainTileRadius = 45.2544f;  // about half a tile's diagonal

struct TTile {
  std::string TextureName = "Textures/Ashen_Grass.blp";
  bool Narrow = false;  // atlas of 4 columns instead of 8
};

struct TSquares {
  // Tile t = 80 i + j uses values 8t .. 8t+7 of both arrays: four corners.
  std::vector<float> Vertices;             // (x, y) pairs; 76800 reserved, 51200 used
  std::vector<double> TextureCoordinates;  // (s, t) pairs; 51200
};

extern TTile TerrainTile;
extern TSquares Squares;

// Seeds from the clock, so each run arranges the grass differently.
void InitTerrain();
// The same with a given seed.
void GenerateTerrain(uint32_t seed);
// Indices (four per tile) of the tiles whose sphere touches the frustum.
void VisibleTerrainIndices(std::vector<uint32_t>& indices);
void DrawTerrain();
