/*
 * Turns image files into OpenGL textures through a reader installed at run time. setImageReader
 * stores a function pointer in one process-wide slot, and readImage calls it. replace uses
 * readImage, deletes the previous texture and uploads the pixels as a new texture.
 */
#include "scene/MeshTexture.h"

#include <GL/gl.h>

#include <iostream>

#ifndef GL_BGRA
// The values of these OpenGL enumerants, for gl.h headers that lack them.
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

namespace {

MeshTexture::ImageReader& installedReader() {
    // A function-local static starts empty and is ready on first use, even from other static
    // initialisers.
    static MeshTexture::ImageReader reader = nullptr;
    return reader;
}

bool holdsWholeImage(const TextureImage& image) {
    // Four bytes per pixel, with the product formed in size_t so large sides cannot overflow int.
    // For example, 100 by 50 pixels need at least 20000 bytes.
    return image.width > 0 && image.height > 0
        && image.bits.size() >= std::size_t(image.width) * std::size_t(image.height) * 4;
}

}  // namespace

void MeshTexture::setImageReader(ImageReader reader) { installedReader() = reader; }

MeshTexture::ImageReader MeshTexture::imageReader() { return installedReader(); }

bool MeshTexture::readImage(const String& fileName, TextureImage& image, std::string& reason) {
    reason.clear();
    return installedReader() != nullptr && installedReader()(fileName, image, reason);
}

unsigned MeshTexture::replace(unsigned previous, const String& fileName) {
    TextureImage image;
    std::string reason;
    const bool loaded = readImage(fileName, image, reason);
    // The previous texture is deleted before the outcome is known, so a failed load leaves no
    // texture.
    if (previous != 0) glDeleteTextures(1, &previous);
    if (!loaded) {
        if (!reason.empty()) std::cerr << "Error: texture image " << fileName << " " << reason << "." << std::endl;
        std::cerr << "Texture image cannot be loaded." << std::endl;
        return 0;
    }
    if (image.depth != 32 || !holdsWholeImage(image)) {
        std::cerr << "Cannot convert image to 32 bits encoding." << std::endl;
        return 0;
    }
    // Without a current context the name stays 0 and the mesh is simply untextured.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A minification filter without mipmaps, so the single level uploaded below makes the texture
    // complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Rows of 4-byte pixels always meet the default unpack alignment; the texture keeps only the
    // colour channels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, image.bits.data());
    return texture;
}
