// TGA decoder: any bytes either decode to exactly width x height pixels or are
// refused with one of the reader's log lines.
#include <cstdlib>
#include <string>

#include "assets/FTextures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTgaImage image;
  std::string refusal;
  if (DecodeTGA(data, size, "f.tga", image, refusal)) {
    if (image.Pixels.size() != size_t(image.Width) * size_t(image.Height) * size_t(image.BytesPerPixel)) std::abort();
  } else if (refusal.empty()) {
    std::abort();
  }
  return 0;
}
