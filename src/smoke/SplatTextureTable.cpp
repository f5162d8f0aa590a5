/*
 * Keeps one set of splat textures per OpenGL context, keyed by the context's address, and makes a
 * set with repeating, nearest-texel sampling from SplatImages' texels whenever the current context
 * has none.
 */
#include "smoke/SplatTextureTable.h"

#include "smoke/GLPlatform.h"
#include "smoke/SplatImages.h"

#include <GL/gl.h>

const std::vector<unsigned>& SplatTextureTable::current() {
    std::vector<unsigned>& names = names_[GLPlatform::currentContext()];
    // Only the first name is checked: a context that no longer knows it gets the whole set made
    // anew, and uploads counts that again.
    if (!names.empty() && glIsTexture(names.front())) return names;
    names.assign(SplatImages::Count, 0u);
    glGenTextures(SplatImages::Count, names.data());
    for (int k = 0; k < SplatImages::Count; ++k) {
        glBindTexture(GL_TEXTURE_2D, names[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SplatImages::Side, SplatImages::Side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     SplatImages::image(k));
    }
    ++uploads_;
    return names;
}
