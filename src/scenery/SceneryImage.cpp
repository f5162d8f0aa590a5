/*
 * Reads scenery images, checks that each holds a whole 32-bit pixel array, resamples them
 * bilinearly and uploads them as 2D textures. replace chains these steps: it loads the file and
 * always drops the previous texture, resamples to a square when asked, then uploads. A file name
 * held by the caller keeps a file that keeps failing from printing a line at every call.
 */
#include "scenery/SceneryImage.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

namespace {

// The buffer must hold at least width x height x 4 bytes and both sides must be positive, so every
// pixel of an image that passes load can be read.
bool holdsWholeImage(const TextureImage& image) {
    return image.width > 0 && image.height > 0 && image.depth == 32
        && image.bits.size() >= std::size_t(image.width) * std::size_t(image.height) * 4;
}

// Source coordinate of the centre of destination texel k, clamped into the image.
double sourceAt(int k, int destination, int source) {
    // Texel centres map to texel centres. Shrinking 4 texels to 2, k = 0 gives 0.5 * 4 / 2 - 0.5 =
    // 0.5, halfway between source texels 0 and 1.
    const double x = (k + 0.5) * source / destination - 0.5;
    return std::clamp(x, 0.0, double(source - 1));
}

}  // namespace

bool SceneryImage::load(const String& fileName, TextureImage& image, std::string& error) {
    error.clear();
    if (fileName.empty()) return false;
    std::string reason;
    if (!MeshTexture::readImage(fileName, image, reason)) {
        error = std::string("image file ") + fileName.c_str() + " " + (reason.empty() ? "cannot be read" : reason) + ".";
        return false;
    }
    if (!holdsWholeImage(image)) {
        error = std::string("image file ") + fileName.c_str() + " is not a 32-bit image.";
        return false;
    }
    return true;
}

TextureImage SceneryImage::scaled(const TextureImage& image, int width, int height) {
    TextureImage out;
    out.width = width;
    out.height = height;
    out.depth = 32;
    out.bits.resize(std::size_t(width) * std::size_t(height) * 4);
    const std::size_t rowBytes = std::size_t(image.width) * 4;
    for (int y = 0; y < height; ++y) {
        const double sy = sourceAt(y, height, image.height);
        // sy is never below 0, so truncation floors it. At the last row y1 repeats y0 and fy is 0,
        // so no row past the image is read.
        const int y0 = int(sy);
        const int y1 = std::min(y0 + 1, image.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx = sourceAt(x, width, image.width);
            const int x0 = int(sx);
            const int x1 = std::min(x0 + 1, image.width - 1);
            const double fx = sx - x0;
            // The four neighbours of the sample, 4 bytes each. The channels are blended byte by
            // byte, whatever their order.
            const unsigned char* p00 = &image.bits[y0 * rowBytes + std::size_t(x0) * 4];
            const unsigned char* p01 = &image.bits[y0 * rowBytes + std::size_t(x1) * 4];
            const unsigned char* p10 = &image.bits[y1 * rowBytes + std::size_t(x0) * 4];
            const unsigned char* p11 = &image.bits[y1 * rowBytes + std::size_t(x1) * 4];
            unsigned char* q = &out.bits[(std::size_t(y) * width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                const double top = p00[c] + (p01[c] - p00[c]) * fx;
                const double bottom = p10[c] + (p11[c] - p10[c]) * fx;
                // lround rounds to the nearest level, so 127.5 becomes 128 instead of being cut
                // down to 127.
                q[c] = static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
            }
        }
    }
    return out;
}

unsigned SceneryImage::upload(const TextureImage& image, const TextureOptions& options) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, options.linear ? GL_LINEAR : GL_NEAREST);
    // Minification stays nearest because only level 0 is uploaded; a mipmap filter would make the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, options.withAlpha ? GL_RGBA : GL_RGB, image.width, image.height,
                 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits.data());
    return texture;
}

unsigned SceneryImage::replace(unsigned previous, const String& fileName,
                               const TextureOptions& options, String& quietFor) {
    TextureImage image;
    std::string error;
    const bool loaded = load(fileName, image, error);
    // The old texture is deleted whether or not the new file loads, so a failed reload leaves the
    // caller with 0 rather than the previous picture.
    if (previous != 0) glDeleteTextures(1, &previous);
    if (!loaded) {
        // The viewport reloads on every paint: one line per file, not one per paint.
        if (!error.empty() && !(quietFor == fileName)) std::cerr << "Error: " << error << std::endl;
        quietFor = fileName;
        return 0;
    }
    // A success clears the memory, so a later failure of the same file is reported again.
    quietFor = String();
    if (options.side > 0) return upload(scaled(image, options.side, options.side), options);
    return upload(image, options);
}
