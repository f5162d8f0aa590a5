#include "math/EmitterFrame.h"

#include <cmath>

Vec3d EmitterFrame::smallestAxis(const Vec3d& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax < ay && ax < az) return Vec3d(1, 0, 0);
    if (ay < az) return Vec3d(0, 1, 0);
    return Vec3d(0, 0, 1);
}

EmitterFrame EmitterFrame::about(const Vec3d& direction) {
    EmitterFrame f;
    f.ez = direction.normalized();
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
