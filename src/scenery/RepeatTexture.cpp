/*
 * Loads an image file through SceneryImage::load and uploads it as a repeating 2D texture at the
 * image's own size. The texture is either mipmapped with linear filtering, or filtered to the
 * nearest texel with level 0 only. On success the new texture is left bound, so callers can set
 * more parameters on it straight away.
 */
#include "scenery/RepeatTexture.h"

#include "scenery/SceneryImage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <iostream>
#include <string>

#ifndef GL_BGRA
// Fallback values, defined only when the GL headers in use lack these names.
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

unsigned RepeatTexture::load(const String& fileName, Filter filter) {
    TextureImage image;
    std::string error;
    if (!SceneryImage::load(fileName, image, error)) {
        if (!error.empty()) std::cerr << "Error: " << error << std::endl;
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A zero name means no texture was made; the caller gets 0 with no message, and the image read
    // above is simply dropped.
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (filter == Filter::Mipmapped) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // GLU builds the whole mipmap chain from the image, so the trilinear minification filter
        // set above has levels to read.
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, image.width, image.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                          image.bits.data());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     image.bits.data());
    }
    return texture;
}
