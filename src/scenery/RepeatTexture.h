#pragma once

#include "math/String.h"

// Textures that tile the scenery's surfaces (the ground plane, the water) at the image's own
// size, with repeating wraps and the image's 32-bit pixels uploaded as GL_BGRA.
class RepeatTexture {
public:
    enum class Filter {
        Mipmapped,  // linear magnification, trilinear minification over built mipmaps
        Nearest,    // nearest texel both ways, level 0 only
    };

    // The texture of the file, left bound as the 2D texture: its new name; 0 after one "Error: "
    // line when the file gives no usable image, or quietly when no name can be made (no current
    // context, or an empty file name).
    static unsigned load(const String& fileName, Filter filter);
};
