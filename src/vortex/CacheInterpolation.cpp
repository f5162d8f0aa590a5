/*
 * Blends the eight corner twists trilinearly, pairing corners along x, then the four results along
 * y, then z. at() fetches the corners from the octree and passes them to blend().
 */
#include "vortex/CacheInterpolation.h"

TwistLog CacheInterpolation::blend(TwistOctree::Leaf* const leaves[8], const Pnt3d& x) {
    for (int i = 0; i < 8; ++i)
        if (!leaves[i]) return TwistLog::zero();
    double f[3];
    const int upper[3] = {1, 2, 4};
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = leaves[0]->position[axis], hi = leaves[upper[axis]]->position[axis];
        // With lo 2 and hi 4, x 3 gives 0.5 and x 5 gives 1.5.
        f[axis] = hi == lo ? 0.0 : (x[axis] - lo) / (hi - lo);
    }
    TwistLog alongX[4];
    for (int k = 0; k < 4; ++k)
        alongX[k] = leaves[2 * k]->value * (1.0 - f[0]) + leaves[2 * k + 1]->value * f[0];
    const TwistLog lower = alongX[0] * (1.0 - f[1]) + alongX[1] * f[1];
    const TwistLog upperZ = alongX[2] * (1.0 - f[1]) + alongX[3] * f[1];
    return lower * (1.0 - f[2]) + upperZ * f[2];
}

TwistLog CacheInterpolation::at(const TwistOctree* octree, const Pnt3d& x) {
    if (!octree) return TwistLog::zero();
    TwistOctree::Leaf* leaves[8];
    octree->findCornerLeaves(x, leaves);
    return blend(leaves, x);
}
