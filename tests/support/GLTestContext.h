#pragma once

#include <functional>
#include <vector>

// One compatibility-profile OpenGL context for the whole test program, made on first use with
// Qt under the X display (Xvfb in CI). Tests of drawing code check what the drawing decides
// (names pushed for picking, what is drawn in which mode), not pixels.
class GLTestContext {
public:
    // Makes the context current; false when there is no display to make one on.
    static bool makeCurrent();

    // Identity projection and model-view: the view volume is the cube [-1, 1]^3.
    static void resetMatrices();

    // The pixels that draw leaves in a width x height framebuffer of 8-bit red, green, blue
    // and alpha with a depth and stencil buffer, cleared to (r, g, b, a) and depth 1 first: four
    // bytes a pixel, the bottom row first. The viewport covers the framebuffer; the caller's
    // matrices and state stand.
    static std::vector<unsigned char> drawnPixels(int width, int height, const float clear[4],
                                                  const std::function<void()>& draw);

    // Every hit of a selection-mode pass over draw: each hit's name stack, bottom first. The
    // caller's matrices decide the view volume; draw runs with the name stack initialised.
    static std::vector<std::vector<unsigned>> pickHits(const std::function<void()>& draw);
    // The last name of each hit whose stack begins with prefix, in hit order.
    static std::vector<unsigned> lastNames(const std::vector<std::vector<unsigned>>& hits,
                                           const std::vector<unsigned>& prefix);
};

#define SKIP_WITHOUT_GL()                                                   \
    do {                                                                    \
        if (!GLTestContext::makeCurrent()) GTEST_SKIP() << "no OpenGL display"; \
    } while (0)
