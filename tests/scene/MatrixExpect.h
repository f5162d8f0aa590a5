/*
 * Test helpers that compare matrices, vectors and points entry by entry within a tolerance, apply
 * a matrix to a copy of a point, and build one fixed perspective projection for the viewport
 * tests.
 */
#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <cmath>

// All 16 entries are read through Mat4d's index operator, and each failure names its index so a
// single bad entry can be found.
inline void expectMatNear(const Mat4d& a, const Mat4d& b, double tol = 1e-12) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

inline void expectVecNear(const Vec3d& a, const Vec3d& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline void expectPntNear(const Pnt3d& a, const Pnt3d& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The point is taken by value and changed in place by apply, so the caller's point stays as it
// was.
inline Pnt3d applied(const Mat4d& m, Pnt3d p) {
    m.apply(p);
    return p;
}

// A perspective projection (vertical field of view 2 atan(tan(0.5)) about 57 degrees, 640 x 480
// aspect, near 0.1, far 100), as the viewport would set it.
inline Mat4d perspective640x480() {
    // t and r are the half height and half width of the near plane; r = t * 640 / 480 keeps the
    // 4:3 aspect of the viewport.
    const double n = 0.1, f = 100.0, t = 0.1 * std::tan(0.5), r = t * 640.0 / 480.0;
    return Mat4d(n / r, 0, 0, 0,
                 0, n / t, 0, 0,
                 0, 0, -(f + n) / (f - n), -2 * f * n / (f - n),
                 0, 0, -1, 0);
}
