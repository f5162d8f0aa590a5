#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// The right-handed orthonormal frame that emitters, aim controls and wind glyphs build about a
// direction: ez along the direction, ey the world axis along which the direction is smallest
// with its ez part removed, ex = ey x ez. The smallest axis keeps ey far from parallel to ez,
// so the frame is well conditioned for every non-zero direction. A zero direction leaves ez
// zero, ey = (0, 0, 1) and ex zero instead of failing.
struct EmitterFrame {
    Vec3d ex, ey, ez;

    // The frame about the direction (normalised here; a zero vector stays zero).
    static EmitterFrame about(const Vec3d& direction);
    // The frame about dst - src.
    static EmitterFrame between(const Pnt3d& src, const Pnt3d& dst) { return about(dst - src); }

    // The world axis along which the unit direction n is smallest: x only when strictly
    // smallest, else y when strictly below z, else z.
    static Vec3d smallestAxis(const Vec3d& n);

    // The frame's axes as columns 0, 1, 2 and origin as column 3, for glMultMatrixd.
    Mat4d placedAt(const Pnt3d& origin) const;
};
