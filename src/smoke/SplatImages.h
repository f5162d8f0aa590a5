#pragma once

#include "smoke/SplatRegion.h"

// The six built-in splat textures that give the splats their grain, made by the program itself:
// 64 x 64 texels of red, green, blue, alpha, row after row. 0 a soft round blob, 1 scattered
// puffs, 2 a cloudy blob, 3 a fireball, 4 a grainy blob, 5 speckled puffs (4 and 5 grey, so
// that they also darken the splat's colour).
class SplatImages {
public:
    static constexpr int Count = 6;
    static constexpr int Side = 64;
    static constexpr int Bytes = Side * Side * 4;

    // The texels of image k (0 to Count - 1), made on first use and kept.
    static const unsigned char* image(int k);

    // The smallest region of texture coordinates that holds every texel of image k whose
    // alpha is not zero. Outside it a splat adds nothing to what it is blended over, so its
    // quad need not span more; made with the images and kept.
    static const SplatRegion& footprint(int k);
    // The same for any image of Side x Side texels; a region of no area at the middle when
    // every alpha is zero.
    static SplatRegion footprintOf(const unsigned char* texels);
};
