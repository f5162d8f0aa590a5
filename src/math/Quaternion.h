#pragma once

#include "math/Mat4d.h"
#include "math/Transformation.h"

// A rotation about an axis through the origin: w first, then the vector part (x, y, z).
// The rotation by theta about the unit axis a is (cos(theta/2), sin(theta/2) a).
class Quaternion : public Transformation {
public:
    double w, x, y, z;

    Quaternion() : w(1.0), x(0.0), y(0.0), z(0.0) {}
    Quaternion(double qw, double qx, double qy, double qz) : w(qw), x(qx), y(qy), z(qz) {}
    Quaternion(const Quaternion& o) = default;
    Quaternion& operator=(const Quaternion& o) = default;

    Vec3d vectorPart() const { return Vec3d(x, y, z); }
    double norm() const;

    Quaternion* clone() const override;
    Mat4d toMat4d() const override;
    Quaternion& power(double t) override;
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double t) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    Quaternion& mirrorX() override;
    Quaternion& mirrorY() override;
    Quaternion& mirrorZ() override;
    void invert() override;
    double determinant() const override { return 1.0; }
    Mat4d logMatrix() const override;

    // The rotation part of toMat4d with the factor f (2 / |q| for a Quaternion, 2 for a
    // Rotation, which does not normalise).
    Mat4d rotationMatrix(double f) const;
    // The rotation vector omega = (2 atan2(|v|, w) / |v|) v; zero when v is zero.
    Vec3d rotationVector() const;
    // The formula of apply on a bare vector: (w^2 - |v|^2) p + 2 (v . p) v + 2 w (v x p).
    Vec3d rotate(const Vec3d& p) const;
    // r of steps for corners measured from origin: largest distance from the axis.
    int stepsAbout(const BBox3d& box, const Pnt3d& origin, double tol) const;
};
