/*
 * Sums an obstacle's field at a point from two parts: the boundary vortices listed in the index
 * leaf at the point, and the shed vortices. Any part or sum that is not finite counts as zero.
 */
#include "vortex/ObstacleField.h"

#include "math/SmoothKernel.h"

#include <algorithm>
#include <cmath>

TwistLog ObstacleField::finiteOrZero(const TwistLog& t) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(t[i])) return TwistLog::zero();
    return t;
}

TwistLog ObstacleField::boundaryAt(const Pnt3d& x) const {
    TwistLog sum = TwistLog::zero();
    if (index && twists && centres && box.contains(x))
        if (const VortexIndex::Leaf* leaf = index->findLeaf(x)) {
            // Indices are bounded by the shorter list, so one past either list is skipped. With 5
            // twists and 4 centres, index 4 is skipped.
            const std::size_t count = std::min(twists->size(), centres->size());
            const double r2 = radius * radius;
            for (unsigned i : leaf->value) {
                if (i >= count) continue;
                const double d2 = (x - (*centres)[i]).length2();
                // Only vortices strictly inside the radius count, each weighted by the kernel of
                // the squared distance.
                if (d2 < r2) sum += (*twists)[i] * smoothKernel(d2, r2);
            }
        }
    return finiteOrZero(sum);
}

TwistLog ObstacleField::shedAt(const Pnt3d& x) const {
    TwistLog sum = TwistLog::zero();
    if (shed)
        for (const ObstacleVortex& v : *shed) sum += v.twistAt(x);
    return finiteOrZero(sum);
}

// Both parts are already finite, but their sum is checked again because two large finite twists
// can add up to an infinite one.
TwistLog ObstacleField::twistAt(const Pnt3d& x) const { return finiteOrZero(boundaryAt(x) + shedAt(x)); }
