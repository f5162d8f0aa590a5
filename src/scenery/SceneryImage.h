#pragma once

#include "math/String.h"
#include "scene/MeshTexture.h"

#include <string>

// Image files of the scenery (sky backdrop, image mattes) turned into OpenGL textures. Images
// come through the reader the application installs for the core (MeshTexture::readImage)
// and are uploaded as 32-bit pixels in GL_BGRA order.
class SceneryImage {
public:
    // The side of the low-resolution textures, square whatever the image.
    static constexpr int lowResolutionSide = 256;

    struct TextureOptions {
        bool repeat = false;      // GL_REPEAT, else GL_CLAMP
        bool linear = false;      // magnification GL_LINEAR, else GL_NEAREST
        bool withAlpha = false;   // internal format GL_RGBA, else GL_RGB
        int side = 0;             // > 0: resampled to side x side texels first
    };

    // An empty name is no image and no fault: it reads as false quietly. A name that cannot be
    // read, or an image that is not 32 bits per pixel, also reads as false; why is put into
    // error (empty when there is nothing to say).
    static bool load(const String& fileName, TextureImage& image, std::string& error);
    // Bilinear resampling of a 32-bit image to width x height, ignoring its aspect ratio.
    static TextureImage scaled(const TextureImage& image, int width, int height);
    // A new texture of the image bound as the 2D texture; 0 when no name could be made.
    static unsigned upload(const TextureImage& image, const TextureOptions& options);
    // Deletes previous (when not 0) and makes the texture of the file: its name, or 0 when there
    // is no usable image. An unusable named file gives one "Error: " line, unless quietFor
    // already names that file (the caller's memory of the last report, kept up to date here).
    static unsigned replace(unsigned previous, const String& fileName, const TextureOptions& options,
                            String& quietFor);
};
