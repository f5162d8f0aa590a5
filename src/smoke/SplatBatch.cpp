#include "smoke/SplatBatch.h"

#include "smoke/GLPlatform.h"
#include "smoke/Scratch.h"

#include <GL/gl.h>

namespace {

using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);

// Colours blend over what is there; with separate factors the destination alpha accumulates
// the splats' alpha, so a render without sky keeps the smoke's coverage.
void setBlendFunction(bool separateAlpha) {
    auto separate = separateAlpha ? reinterpret_cast<BlendFuncSeparate>(GLPlatform::entryPoint(
                                        "GL_EXT_blend_func_separate", "glBlendFuncSeparateEXT"))
                                  : nullptr;
    if (separate)
        separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

SplatBuilder::Diagnostics SplatBatch::fill(const SmokeParticleList& particles, const SplatBuilder::Settings& settings,
                                           const LookTable& looks) {
    const std::size_t n = particles.size();
    // Every place is written below but the colour of an unborn particle's splat, which keeps
    // numbers of an earlier pass under an alpha of 0.
    resizeScratch(vertices_, n * 12);
    resizeScratch(colours_, n * 16);
    resizeScratch(texCoords_, n * 8);
    double texCoords[8];
    settings.region.cornerCoords(texCoords);
    SplatBuilder::Diagnostics diagnostics;
    // Particles of one emitter usually follow each other: the look is found again only when
    // the key changes.
    int lastKey = 0;
    const SmokeLook* look = nullptr;
    visible_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SmokeParticle& p = particles[i];
        if (!look || p.generatorKey != lastKey) {
            lastKey = p.generatorKey;
            look = &looks.find(lastKey);
        }
        SplatBuilder::build(p, settings, *look, &vertices_[12 * i], &colours_[16 * i], diagnostics);
        if (colours_[16 * i + 3] > 0.0) ++visible_;
        for (int k = 0; k < 8; ++k) texCoords_[8 * i + k] = texCoords[k];
    }
    return diagnostics;
}

void SplatBatch::draw(unsigned texture, bool separateAlpha) const {
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    // The four corners of a splat carry one colour: flat shading gives the same colours
    // without the driver interpolating them for every fragment.
    glShadeModel(GL_FLAT);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    setBlendFunction(separateAlpha);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_DOUBLE, 0, texCoords_.data());
    glColorPointer(4, GL_DOUBLE, 0, colours_.data());
    glVertexPointer(3, GL_DOUBLE, 0, vertices_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glPopAttrib();
}
