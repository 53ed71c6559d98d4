// Assets layer: textures, models and fonts, read and kept.
// Texture cache: OpenGL texture creation and binding.
#include <GL/gl.h>
#include <GL/glu.h>

#include <optional>

#include "assets/FTextures.h"

namespace {

// LoadTGA, telling the image's one colour when it has only one.
bool LoadTGAFile(const std::string& fileName, std::optional<TTexel>& oneColour) {
  TTgaImage image;
  oneColour.reset();
  if (!ReadTGA(fileName, image)) return false;
  if (TTexel texel; UniformTexel(image, texel)) oneColour = texel;
  const bool rgba = image.BytesPerPixel == 4;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);  // the mipmaps are never sampled
  // Rows are tightly packed (RGB rows need not be a multiple of 4 bytes).
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gluBuild2DMipmaps(GL_TEXTURE_2D, rgba ? GL_RGBA : 3, image.Width, image.Height, rgba ? GL_RGBA : GL_RGB,
                    GL_UNSIGNED_BYTE, image.Pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  return true;
}

}  // namespace

bool LoadTGA(const std::string& fileName) {
  std::optional<TTexel> oneColour;
  return LoadTGAFile(fileName, oneColour);
}

void UseTexture(const std::string& name) {
  if (name.empty()) return;
  const int i = FindTextureName(name);
  if (i >= 0) {
    glBindTexture(GL_TEXTURE_2D, GLuint(i + 1));
    return;
  }
  std::optional<TTexel> oneColour;
  const bool loaded = LoadTGAFile(TgaFileName(name), oneColour);
  TextureNames.push_back(name);
  TextureTexels.resize(TextureNames.size());
  TextureTexels.back() = oneColour;
  if (!loaded) {
    // Keeps texture name = position + 1 for every later entry; binding this
    // one gives an incomplete texture, which draws untextured.
    GLuint unused = 0;
    glGenTextures(1, &unused);
  }
}

uint32_t ReserveTexture(const std::string& name) {
  const int i = FindTextureName(name);
  if (i >= 0) return uint32_t(i + 1);
  GLuint generated = 0;
  glGenTextures(1, &generated);
  TextureNames.push_back(name);
  TextureTexels.resize(TextureNames.size());
  return generated;
}
