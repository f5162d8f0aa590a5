#pragma once

#include "math/Vec3d.h"

// Directions turned by a rigid rotation about an axis through the origin (right-hand rule). The
// steering nodes turn a ring's axes this way; only directions are turned, so the rotation's
// centre does not matter.
class AxisRotation {
public:
    // v rotated by angle (radians) about the unit axis; a zero axis leaves v unchanged.
    static Vec3d rotate(const Vec3d& v, const Vec3d& unitAxis, double angle);
};
