// The game's models and textures, built in memory. The programs make_models
// and make_textures write them into the game folder; tests read them back.
#pragma once
#include <string>
#include <vector>

#include "mdx/MdxWriter.h"
#include "tga/TgaWriter.h"

namespace content {

struct NamedModel {
  std::string file;  // relative to the game folder, e.g. "Models/zergling.mdx"
  mdx::Model model;  // finalized
};

struct NamedImage {
  std::string file;  // relative to the game folder, ending in ".tga"
  tga::Image image;
  bool alpha = false;  // written as 32 bits
};

// The six models of the model set, in its order.
std::vector<NamedModel> BuildModels();

// Every texture the models, the terrain, the cursor and the interface ask for.
std::vector<NamedImage> BuildTextures();

// Sequence intervals shared by the models: every model has these two.
constexpr int kStandStart = 0, kStandEnd = 990;  // sequence 0
constexpr int kSecondStart = 1000;               // sequence 1 starts here

}  // namespace content
