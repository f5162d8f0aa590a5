#pragma once

#include "math/Pnt3d.h"

#include <algorithm>

// An axis-aligned box: min x, y, z then max x, y, z (index 0..5).
struct BBox3d {
    Pnt3d lo, hi;

    BBox3d() : lo(0.0, 0.0, 0.0), hi(0.0, 0.0, 0.0) {}
    BBox3d(const Pnt3d& mn, const Pnt3d& mx) : lo(mn), hi(mx) {}
    BBox3d(double x0, double y0, double z0, double x1, double y1, double z1)
        : lo(x0, y0, z0), hi(x1, y1, z1) {}

    double& operator[](int i) { return i < 3 ? lo[i] : hi[i - 3]; }
    double operator[](int i) const { return i < 3 ? lo[i] : hi[i - 3]; }

    // Corner k takes the maximum on x when bit 0 is set, on y for bit 1, on z for bit 2.
    Pnt3d corner(int k) const {
        return Pnt3d((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    }

    BBox3d united(const BBox3d& o) const {
        return BBox3d(std::min(lo.x, o.lo.x), std::min(lo.y, o.lo.y), std::min(lo.z, o.lo.z),
                      std::max(hi.x, o.hi.x), std::max(hi.y, o.hi.y), std::max(hi.z, o.hi.z));
    }
    BBox3d& unite(const BBox3d& o) { *this = united(o); return *this; }

    // Half-open, so neighbouring cells of a lattice never both claim a point.
    bool contains(const Pnt3d& p) const {
        return lo.x <= p.x && p.x < hi.x && lo.y <= p.y && p.y < hi.y && lo.z <= p.z && p.z < hi.z;
    }

    double distance2(const Pnt3d& p) const {
        return axisDistance2(p.x, lo.x, hi.x) + axisDistance2(p.y, lo.y, hi.y)
             + axisDistance2(p.z, lo.z, hi.z);
    }

    // The six faces as one GL_QUADS batch, each with its outward normal; sets no state.
    void draw() const;

    // Per face, in drawing order: its outward normal and its four corners (indices for
    // corner()), counter-clockwise seen from outside.
    static const Vec3d FaceNormal[6];
    static const int FaceCorner[6][4];

    bool operator==(const BBox3d& o) const { return lo == o.lo && hi == o.hi; }
    bool operator!=(const BBox3d& o) const { return !(*this == o); }

private:
    static double axisDistance2(double p, double mn, double mx) {
        if (p < mn) return (p - mn) * (p - mn);
        if (p > mx) return (p - mx) * (p - mx);
        return 0.0;
    }
};
