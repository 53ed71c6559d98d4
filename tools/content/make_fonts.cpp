// make_fonts GAME_DIR FONT_FILE: renders the face at 14 and 16 pixels into
// GAME_DIR/Fonts/Thorndale14.glf and Thorndale16.glf, characters 32 to 255
// (ASCII and Latin-1: what the chat box types).
#include <cstdio>
#include <exception>
#include <string>

#include "glf/GlfWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fonts GAME_DIR FONT_FILE\n");
    return 2;
  }
  try {
    for (int size : {14, 16})
      glf::WriteGlf(std::string(argv[1]) + "/Fonts/Thorndale" + std::to_string(size) + ".glf",
                    glf::MakeFont(argv[2], size, 32, 255));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fonts: %s\n", e.what());
    return 1;
  }
  return 0;
}
