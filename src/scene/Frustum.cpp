/*
 * Builds six unnormalised clip planes from proj * model, tests points against them and compares
 * frusta element by element.
 */
#include "scene/Frustum.h"

// When every plane is zero, contains accepts every point.
Frustum::Frustum() {
    for (auto& plane : planes)
        for (double& e : plane) e = 0.0;
}

Frustum Frustum::fromMatrices(const Mat4d& proj, const Mat4d& model) {
    const Mat4d m = proj * model;
    auto row = [&m](int k, int column) { return m[4 * column + k]; };
    Frustum f;
    // left/right from row 0, bottom/top from row 1, near/far from row 2; each against row 3
    for (int axis = 0; axis < 3; ++axis) {
        for (int c = 0; c < 4; ++c) {
            // Row 3 plus row k keeps clip coordinate k at or above -w, and row 3 minus row k keeps
            // it at or below w.
            f.planes[2 * axis][c] = row(3, c) + row(axis, c);
            f.planes[2 * axis + 1][c] = row(3, c) - row(axis, c);
        }
    }
    return f;
}

bool Frustum::contains(const Pnt3d& p) const {
    for (const auto& q : planes)
        if (q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3] < 0.0) return false;
    return true;
}

bool Frustum::operator==(const Frustum& o) const {
    for (int s = 0; s < SideCount; ++s)
        for (int c = 0; c < 4; ++c)
            if (planes[s][c] != o.planes[s][c]) return false;
    return true;
}
