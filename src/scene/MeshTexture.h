#pragma once

#include "math/String.h"

#include <string>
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
    // Reads the image file into image. Image files are named by scenes and mesh files, so a
    // reader takes only regular files of a bounded size and never waits on a FIFO. False when
    // the file gives no image; reason then completes "<file> ..." when the reader can tell why
    // ("is not a regular file"), and stays empty for a missing file or one it cannot decode.
    using ImageReader = bool (*)(const String& fileName, TextureImage& image, std::string& reason);

    static void setImageReader(ImageReader reader);
    static ImageReader imageReader();

    // Every image read of the core (mesh textures, the scenery's images) goes through here: the
    // installed reader, or false with an empty reason when there is none.
    static bool readImage(const String& fileName, TextureImage& image, std::string& reason);

    // Deletes previous (when not 0), then makes a texture of the image file: the new texture
    // name, or 0 after one of the "Texture image cannot be loaded." / "Cannot convert image to
    // 32 bits encoding." lines, the first preceded by an "Error: " line when the reader told why.
    static unsigned replace(unsigned previous, const String& fileName);
};
