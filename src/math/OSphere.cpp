/*
 * Measures per axis how far the centre lies outside a block, then maps that offset to world units
 * before comparing it with the squared radius.
 */
#include "math/OSphere.h"

#include <algorithm>

namespace {

double beyondBlock(double g, uint32_t origin, uint32_t bit) {
    const double lo = double(origin) - 0.5;
    const double hi = double(origin) + double(bit) - 0.5;
    // For g = 5.2 and a block from 2 of side 2, the span is 1.5..3.5 and 1.7 is returned; inside
    // the span it is 0.
    return g - std::clamp(g, lo, hi);
}

}  // namespace

bool OSphere::reaches(const OCell& origin, uint32_t bit) const {
    Vec3d offset(beyondBlock(centre.x, origin.x, bit), beyondBlock(centre.y, origin.y, bit),
                 beyondBlock(centre.z, origin.z, bit));
    // Only the 3x3 block applies, so the offset is scaled without being translated.
    gridToWorld->applyVector(offset);
    return offset.length2() < radius2;
}
