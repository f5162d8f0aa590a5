/*
 * Builds single-axis rotations and their product Rz Ry Rx from degrees, and recovers the angles
 * from a matrix, with all trigonometry through DeterministicMath. The angle recovery reads m[0] =
 * cos z cos y, m[1] = -sin z cos y, m[2] = sin y, m[6] = -cos y sin x and m[10] = cos y cos x.
 */
#include "scene/EulerRotation.h"

#include "math/DeterministicMath.h"

#include <cmath>

Mat4d rotationAboutX(double a) {
    const double c = DeterministicMath::cos(a), s = DeterministicMath::sin(a);
    Mat4d r = Mat4d::identity();
    r[5] = c;
    r[6] = -s;
    r[9] = s;
    r[10] = c;
    return r;
}

Mat4d rotationAboutY(double a) {
    const double c = DeterministicMath::cos(a), s = DeterministicMath::sin(a);
    Mat4d r = Mat4d::identity();
    r[0] = c;
    r[2] = s;
    r[8] = -s;
    r[10] = c;
    return r;
}

Mat4d rotationAboutZ(double a) {
    const double c = DeterministicMath::cos(a), s = DeterministicMath::sin(a);
    Mat4d r = Mat4d::identity();
    r[0] = c;
    r[1] = -s;
    r[4] = s;
    r[5] = c;
    return r;
}

Mat4d eulerRotation(const Vec3d& degrees) {
    return rotationAboutZ(degrees.z * DegreesToRadians) * rotationAboutY(degrees.y * DegreesToRadians) *
           rotationAboutX(degrees.x * DegreesToRadians);
}

double eulerYOf(const Mat4d& m, double zRadians) {
    // Dividing m[0] by cos z leaves cos y, so for angles (0, 30, 0) this is atan2(0.5, 0.866),
    // which is 30 degrees.
    return DeterministicMath::atan2(m[2], m[0] / DeterministicMath::cos(zRadians)) * RadiansToDegrees;
}

Vec3d eulerAnglesOf(const Mat4d& m) {
    const double z = DeterministicMath::atan2(-m[1], m[0]);
    const double x = DeterministicMath::atan2(-m[6], m[10]);
    return Vec3d(x * RadiansToDegrees, eulerYOf(m, z), z * RadiansToDegrees);
}
