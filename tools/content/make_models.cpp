// make_models GAME_DIR: writes the model set into GAME_DIR/Models.
// make_models --stats: prints each model's geosets, triangles and file size.
#include <cstdio>
#include <cstring>
#include <exception>

#include "content/Content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_models GAME_DIR\n");
    return 2;
  }
  try {
    // The stats switch is matched before the argument is used as a directory, so this branch
    // writes no file.
    if (std::strcmp(argv[1], "--stats") == 0) {
      for (const content::NamedModel& m : content::BuildModels()) {
        size_t triangles = 0, firstSix = 0;
        for (size_t g = 0; g < m.model.geosets.size(); ++g) {
          size_t t = m.model.geosets[g].indices.size() / 3;
          std::printf("  %s geoset %zu: %zu triangles\n", m.file.c_str(), g, t);
          triangles += t;
          if (g < 6) firstSix += t;
        }
        // The size comes from a full in-memory encode, so --stats also runs the encoder's checks
        // and stops at the first model that fails them.
        std::printf("%s: %zu geosets, %zu triangles, %zu bytes\n", m.file.c_str(), m.model.geosets.size(), triangles,
                    mdx::EncodeMdx(m.model).size());
      }
      return 0;
    }
    // Each m.file carries its own path below GAME_DIR. A model that throws ends the run, leaving
    // the ones before it written.
    for (const content::NamedModel& m : content::BuildModels())
      mdx::WriteMdx(std::string(argv[1]) + "/" + m.file, m.model);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_models: %s\n", e.what());
    return 1;
  }
  return 0;
}
