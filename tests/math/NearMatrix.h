/*
 * Test helpers: tolerance comparisons of matrices and points that return a gtest AssertionResult
 * naming the first mismatch, a uniform draw from the shared generator, and a transformation
 * applied to a copy of a point.
 */
#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Random.h"

#include <gtest/gtest.h>

#include <cmath>

// Element-wise comparison that names the first element that differs.
inline ::testing::AssertionResult matricesNear(const Mat4d& a, const Mat4d& b, double tol) {
    // The test is written as a negated "<= tol", so a NaN element counts as a mismatch, because
    // every comparison with NaN is false.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a(r, c) - b(r, c)) <= tol))
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << a(r, c) << " vs " << b(r, c);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult pointsNear(const Pnt3d& a, const Pnt3d& b, double tol) {
    // If any coordinate is NaN, its comparison is false and the point falls through to the failure
    // message.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// A number drawn evenly from [lo, hi] by the process-wide generator.
inline double uniform(double lo, double hi) { return lo + (hi - lo) * Random::uniform(); }

// p is taken by value, so the caller's point is left unchanged and the transformed copy is
// returned.
inline Pnt3d appliedBy(const Transformation& t, Pnt3d p) {
    t.apply(p);
    return p;
}
