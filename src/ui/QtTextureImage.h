#pragma once

#include "math/String.h"

struct TextureImage;

// The image reader of mesh textures: Qt decodes the file (format guessed from its contents).
class QtTextureImage {
public:
    // False when Qt cannot load the file; otherwise the size, the depth and, for 32-bit
    // images, the pixels.
    static bool read(const String& fileName, TextureImage& image);
};
