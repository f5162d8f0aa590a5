#pragma once

#include "math/String.h"

#include <vector>

// The pixels of a decoded texture image: depth in bits per pixel, rows of width * depth / 8
// bytes from the top.
struct TextureImage {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<unsigned char> bits;
};

// Turns image files into OpenGL textures for meshes. The core has no image codecs of its own:
// the application installs a reader (Qt's) at start-up; without one every image is reported
// as not loadable and meshes are drawn untextured.
class MeshTexture {
public:
    using ImageReader = bool (*)(const String& fileName, TextureImage& image);

    static void setImageReader(ImageReader reader);
    static ImageReader imageReader();

    // Deletes previous (when not 0), then makes a texture of the image file: the new texture
    // name, or 0 after one of the "Texture image cannot be loaded." / "Cannot convert image to
    // 32 bits encoding." lines.
    static unsigned replace(unsigned previous, const String& fileName);
};
