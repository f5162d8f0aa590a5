#include "math/EmitterFrame.h"

#include <algorithm>
#include <cmath>

namespace {

// A direction some 1.3e154 long or longer squares past the largest double, and dividing by that
// infinite length would leave no direction at all: it is scaled below 1 first, by a power of 2,
// which keeps every digit and so the direction.
Vec3d unitOf(const Vec3d& direction) {
    if (!std::isinf(direction.length2()) || !direction.isFinite()) return direction.normalized();
    int exponent = 0;
    std::frexp(std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)}), &exponent);
    return Vec3d(std::ldexp(direction.x, -exponent), std::ldexp(direction.y, -exponent),
                 std::ldexp(direction.z, -exponent))
        .normalized();
}

}  // namespace

Vec3d EmitterFrame::smallestAxis(const Vec3d& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax < ay && ax < az) return Vec3d(1, 0, 0);
    if (ay < az) return Vec3d(0, 1, 0);
    return Vec3d(0, 0, 1);
}

EmitterFrame EmitterFrame::about(const Vec3d& direction) {
    EmitterFrame f;
    f.ez = unitOf(direction);
    const Vec3d axis = smallestAxis(f.ez);
    f.ey = (axis - f.ez * axis.dot(f.ez)).normalized();
    f.ex = f.ey.cross(f.ez);
    return f;
}

Mat4d EmitterFrame::placedAt(const Pnt3d& origin) const {
    Mat4d m = Mat4d::identity();
    const Vec3d* axes[3] = {&ex, &ey, &ez};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) m[4 * c + i] = (*axes[c])[i];
    m[12] = origin.x;
    m[13] = origin.y;
    m[14] = origin.z;
    return m;
}
