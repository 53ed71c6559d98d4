// MDX reader: any bytes either load or raise one of the reader's errors; a
// loaded model is then animated at a few times.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "assets/FModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MdxModel model;
  try {
    ReadMdx(data, size, "f.mdx", model);
  } catch (const TMdxError&) {
    return 0;
  } catch (const std::out_of_range& e) {
    if (std::strcmp(e.what(), "Range check error") != 0) std::abort();
    return 0;
  }
  for (size_t s = 0; s < model.Sequences.size() && s < 8; ++s) {
    for (int64_t now : {int64_t(0), int64_t(12345), int64_t(-7)}) {
      int64_t t = 0;
      try {
        t = SequenceTime(model, int(s), now);
      } catch (const std::out_of_range&) {
        continue;
      }
      for (size_t g = 0; g < model.Geosets.size() + 1; ++g) {
        try {
          GeosetAlpha(model, int(g), t);
        } catch (const std::out_of_range&) {
        }
      }
    }
  }
  return 0;
}
