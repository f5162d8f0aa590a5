#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"

// Six clip planes (a, b, c, d) in the order left, right, bottom, top, near, far; a point p is on
// the inner side of a plane when a p.x + b p.y + c p.z + d >= 0. The planes are not normalised.
struct Frustum {
    enum Side { Left, Right, Bottom, Top, Near, Far, SideCount };

    double planes[SideCount][4];

    Frustum();

    // From M = proj * model, with row k of M taken as (Mk, M4+k, M8+k, M12+k).
    static Frustum fromMatrices(const Mat4d& proj, const Mat4d& model);

    bool contains(const Pnt3d& p) const;
    bool operator==(const Frustum& o) const;
    bool operator!=(const Frustum& o) const { return !(*this == o); }
};
