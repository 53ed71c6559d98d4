// make_textures GAME_DIR: writes every texture into GAME_DIR/Textures.
#include <cstdio>
#include <exception>

#include "content/Content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_textures GAME_DIR\n");
    return 2;
  }
  try {
    // Names such as Textures/Ashen_Grass.tga already hold the directory, so only GAME_DIR goes in
    // front. An exception ends the loop with the earlier textures written.
    for (const content::NamedImage& t : content::BuildTextures())
      tga::WriteTga(std::string(argv[1]) + "/" + t.file, t.image, t.alpha);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_textures: %s\n", e.what());
    return 1;
  }
  return 0;
}
