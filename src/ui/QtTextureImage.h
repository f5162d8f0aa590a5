#pragma once

#include "math/String.h"

#include <cstddef>
#include <string>

struct TextureImage;

// The image reader of the core (mesh textures, sky, image layers, ground plane): the file is
// read as the other readers read theirs (a regular file of bounded size, never waited on), then
// Qt decodes the bytes (format guessed from their contents).
class QtTextureImage {
public:
    // Larger than any picture worth a texture; Qt bounds what decoding may allocate.
    static constexpr std::size_t maximumFileSize = std::size_t(256) << 20;

    // False when the file gives no image (reason says why when the file itself is refused);
    // otherwise the size, the depth and, for 32-bit images, the pixels.
    static bool read(const String& fileName, TextureImage& image, std::string& reason);
};
