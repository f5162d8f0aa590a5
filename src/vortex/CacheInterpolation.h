#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/PlugOctree.h"

// The field between the lattice points of the vortex set's cache: the trilinear blend of the
// twists held by the eight leaves around a point (corner i toward +x when i & 1, +y for i & 2,
// +z for i & 4). The fractions come from the leaves' world positions and are not clamped, so a
// point beyond a clamped corner extrapolates; along an axis whose two positions coincide the
// lower corner's value counts alone.
class CacheInterpolation {
public:
    // Zero when any of the eight leaves is missing: the point lies where the cache was not
    // filled, and no leaf is read through a null pointer.
    static TwistLog blend(TwistOctree::Leaf* const leaves[8], const Pnt3d& x);
    // The blend of the octree's corner leaves around x; zero without an octree.
    static TwistLog at(const TwistOctree* octree, const Pnt3d& x);
};
