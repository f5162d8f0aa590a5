#pragma once

#include "math/Mat4d.h"
#include "math/OCell.h"
#include "math/Pnt3d.h"

// A sphere query over an octree lattice: its centre in lattice coordinates and its squared
// radius in world units, compared through the lattice's own (possibly non-uniform) spacing.
struct OSphere {
    Pnt3d centre;
    double radius2;
    const Mat4d* gridToWorld;
    uint32_t size;

    // Whether the block of side bit lattice cells starting at origin (cells reach half a
    // spacing beyond their lattice points) comes strictly closer to the centre than the radius.
    bool reaches(const OCell& origin, uint32_t bit) const;
};
