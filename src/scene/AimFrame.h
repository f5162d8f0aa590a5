#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// The orthonormal frame that looks from an eye position at a target: z points from the target
// to the eye, y is the up vector made orthogonal to z, x = y x z. Degenerate input (eye on the
// target, up along z) leaves the affected axes zero instead of failing.
struct AimFrame {
    Vec3d x, y, z;

    static AimFrame lookingAt(const Pnt3d& eye, const Pnt3d& target, const Vec3d& up);

    static Vec3d zAxis(const Pnt3d& eye, const Pnt3d& target);
    static Vec3d yAxis(const Vec3d& up, const Vec3d& z);
    static Vec3d xAxis(const Vec3d& y, const Vec3d& z);
    // The identity with the axes as columns 0, 1, 2.
    static Mat4d matrix(const Vec3d& x, const Vec3d& y, const Vec3d& z);

    Mat4d matrix() const { return matrix(x, y, z); }
};
