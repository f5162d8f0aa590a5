#pragma once

#include "math/Mat2i.h"
#include "math/Mat4d.h"

#include <cstdint>

// What the viewport last read back from OpenGL, shared by the viewport, its orbit camera and
// the picking code: the selection buffer of a pick, the hit chosen from it, and the viewport
// rectangle and matrices in force. The orbit camera's mouse mapping and every unprojection work
// from these copies, so they can be filled by hand where no OpenGL context exists.
struct GLViewState {
    static const int bufferSize = 512;

    std::uint32_t selectBuffer[bufferSize] = {};
    // The chosen hit record: name count, z-min, z-max, then the names.
    std::uint32_t hit[bufferSize] = {};
    // Records returned by the last pick; negative when the selection buffer overflowed.
    int hitCount = 0;
    // x, y, width, height.
    Mat2i viewport{0, 0, 1, 1};
    Mat4d projection = Mat4d::identity();
    Mat4d modelview = Mat4d::identity();

    int width() const { return viewport[2]; }
    int height() const { return viewport[3]; }
};
