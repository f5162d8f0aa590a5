/*
 * Cuts the ground plane z = 0 with a view frustum that is given as a clip matrix. The constructor
 * takes the six planes from the matrix rows and meets them three at a time to get the eight
 * corners. It then finds where the twelve edges cross z = 0 and sorts those points by angle around
 * their centroid. A missing corner, a non-finite corner or a non-finite crossing leaves the slice
 * empty.
 */
#include "scenery/GroundSlice.h"

#include "math/Plane3d.h"

#include <cmath>
#include <utility>

namespace {

// A corner counts as above the ground from this height up.
constexpr double AboveGround = -1e-8;

enum PlaneIndex { Left, Right, Bottom, Top, Near, Far };

// Row r (0 to 3) of a column-major matrix plus or minus row 3.
Plane3d rowPlane(const Mat4d& m, int r, double sign) {
    const double* e = m.data();
    // Element (row r, column c) is e[r + 4c], so row 3 is e[3], e[7], e[11], e[15]; Left, row 3
    // plus row 0, is w + x.
    return Plane3d(e[3] + sign * e[r], e[7] + sign * e[r + 4], e[11] + sign * e[r + 8], e[15] + sign * e[r + 12]);
}

Plane3d clipPlane(const Mat4d& clip, int which) {
    switch (which) {
    case Left: return rowPlane(clip, 0, 1.0);
    case Right: return rowPlane(clip, 0, -1.0);
    case Bottom: return rowPlane(clip, 1, 1.0);
    case Top: return rowPlane(clip, 1, -1.0);
    case Near: return rowPlane(clip, 2, 1.0);
    default: return rowPlane(clip, 2, -1.0);
    }
}

bool isFinite(const Pnt3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

bool GroundSlice::corner(const Mat4d& clip, int k, Pnt3d& point) {
    const Plane3d depth = clipPlane(clip, (k & 4) ? Far : Near);
    const Plane3d side = clipPlane(clip, (k & 2) ? Right : Left);
    const Plane3d height = clipPlane(clip, (k & 1) ? Top : Bottom);
    return depth.intersect(side, height, point) && isFinite(point);
}

GroundSlice::GroundSlice(const Mat4d& clip) {
    Pnt3d corners[8];
    bool above[8];
    int aboveCount = 0;
    for (int k = 0; k < 8; ++k) {
        // A degenerate frustum (no corner) shows no ground for this draw.
        if (!corner(clip, k, corners[k])) return;
        // A corner lying exactly on z = 0 counts as above.
        above[k] = corners[k].z > AboveGround;
        if (above[k]) ++aboveCount;
    }
    if (aboveCount == 0 || aboveCount == 8) return;
    int found = 0;
    Pnt3d crossings[12];
    for (int a = 0; a < 8; ++a) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Only a bit that a lacks gives a different corner, so each of the 12 edges is visited
            // once, from its lower-numbered end.
            const int b = a | bit;
            if (b == a || above[a] == above[b]) continue;
            const Pnt3d& p = corners[a];
            const Vec3d d = corners[b] - p;
            // This is the edge point where z = 0. For example, p.z = 2 and the other end at z = -2
            // give d.z = -4, so p - d * (-0.5) lands halfway. d.z is nonzero because the two ends
            // lie on opposite sides.
            crossings[found++] = p - d * (p.z / d.z);
        }
    }
    // Only a plane through a convex frustum cuts 3 to 6 of its edges.
    if (found < 3 || found > maxVertices) return;
    for (int k = 0; k < found; ++k) {
        if (!isFinite(crossings[k])) return;
        vertices_[k] = crossings[k];
    }
    count_ = found;
    orderCounterClockwise();
}

void GroundSlice::orderCounterClockwise() {
    double cx = 0.0, cy = 0.0;
    for (int k = 0; k < count_; ++k) {
        cx += vertices_[k].x;
        cy += vertices_[k].y;
    }
    cx /= count_;
    cy /= count_;
    double angle[maxVertices];
    // atan2 gives angles in (-π, π] around the centroid, which lies inside the convex polygon.
    // Sorting by rising angle gives counter-clockwise order seen from +z.
    for (int k = 0; k < count_; ++k) angle[k] = std::atan2(vertices_[k].y - cy, vertices_[k].x - cx);
    for (int k = 1; k < count_; ++k) {
        for (int m = k; m > 0 && angle[m - 1] > angle[m]; --m) {
            std::swap(angle[m - 1], angle[m]);
            std::swap(vertices_[m - 1], vertices_[m]);
        }
    }
}
