#pragma once

#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// The plane of the points x with n . x + d = 0.
struct Plane3d {
    Vec3d n;
    double d;

    Plane3d() : n(), d(0.0) {}
    Plane3d(const Vec3d& normal, double offset) : n(normal), d(offset) {}
    Plane3d(double a, double b, double c, double offset) : n(a, b, c), d(offset) {}

    // The common point of this plane and two others. Nearly parallel planes (|triple
    // product| < 1e-8) answer false and leave x as it was.
    bool intersect(const Plane3d& p2, const Plane3d& p3, Pnt3d& x) const {
        const Vec3d n23 = p2.n.cross(p3.n);
        const double det = n.dot(n23);
        if (std::fabs(det) < 1e-8) return false;
        const Vec3d n31 = p3.n.cross(n);
        const Vec3d n12 = n.cross(p2.n);
        const Vec3d s = n23 * d + n31 * p2.d + n12 * p3.d;
        x.x = -s.x / det;
        x.y = -s.y / det;
        x.z = -s.z / det;
        return true;
    }
};
