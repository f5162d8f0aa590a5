#pragma once

#include "math/Mat4d.h"
#include "math/Vec3d.h"

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double RadiansToDegrees = 57.29577951308232;

// Rotations about the coordinate axes in the one element layout that every angle plug of the
// scene uses. It is the transpose of the usual right-handed matrices: a positive angle about z
// turns the x axis towards -y. Every angle extraction below inverts exactly this layout.
Mat4d rotationAboutX(double radians);
Mat4d rotationAboutY(double radians);
Mat4d rotationAboutZ(double radians);

// Rz(z) * Ry(y) * Rx(x) for angles in degrees: x acts first, then y, then z.
Mat4d eulerRotation(const Vec3d& degrees);

// The angles in degrees that eulerRotation turns back into the rotation part of m; y comes out
// within [-90, 90], x and z within (-180, 180].
Vec3d eulerAnglesOf(const Mat4d& m);

// The y angle (degrees) of m once its z angle is known, in radians.
double eulerYOf(const Mat4d& m, double zRadians);
