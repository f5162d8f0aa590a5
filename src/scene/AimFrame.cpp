/*
 * Builds the look-at frame axis by axis: z first, then y from up with its z part removed, then x
 * from both, so each step relies on the one before it.
 */
#include "scene/AimFrame.h"

Vec3d AimFrame::zAxis(const Pnt3d& eye, const Pnt3d& target) { return (eye - target).normalized(); }

// For example, up (0, 1, 1) and z (0, 0, 1) give (0, 1, 1) - (0, 0, 1) = (0, 1, 0).
Vec3d AimFrame::yAxis(const Vec3d& up, const Vec3d& z) { return (up - z * z.dot(up)).normalized(); }

Vec3d AimFrame::xAxis(const Vec3d& y, const Vec3d& z) { return y.cross(z); }

Mat4d AimFrame::matrix(const Vec3d& x, const Vec3d& y, const Vec3d& z) {
    Mat4d m = Mat4d::identity();
    for (int i = 0; i < 3; ++i) {
        m[i] = x[i];
        m[4 + i] = y[i];
        m[8 + i] = z[i];
    }
    return m;
}

AimFrame AimFrame::lookingAt(const Pnt3d& eye, const Pnt3d& target, const Vec3d& up) {
    AimFrame f;
    f.z = zAxis(eye, target);
    f.y = yAxis(up, f.z);
    f.x = xAxis(f.y, f.z);
    return f;
}
