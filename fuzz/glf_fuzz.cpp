// GLF reader: any bytes either give a font whose table and image match its
// header, or raise TFontError. Measuring every character code then stays
// inside the glyph table.
#include <cstdlib>
#include <string>

#include "assets/FFonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GlfFont font;
  std::vector<uint8_t> image;
  try {
    ReadGlf(data, size, "f.glf", font, image);
  } catch (const TFontError&) {
    return 0;
  }
  if (font.Chars.size() != size_t(int64_t(font.EndChar) - font.StartChar + 1)) std::abort();
  if (image.size() != size_t(font.TexWidth) * size_t(font.TexHeight) * 2) std::abort();
  std::string all(256, '\0');
  for (int c = 0; c < 256; ++c) all[size_t(c)] = char(c);
  MeasureText(font, all);
  return 0;
}
