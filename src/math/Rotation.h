/*
 * Declares a rotation by quaternion q about centre c, implemented through the Transformation
 * interface.
 */
#pragma once

#include "math/Quaternion.h"

// The rotation q about the axis through the centre c. The point operations go through q's own.
class Rotation : public Transformation {
public:
    // Its unit length is assumed by toMat4d, which uses f = 2 instead of 2 / |q|.
    Quaternion q;
    Pnt3d c;

    // The default is the identity rotation about the origin.
    Rotation() : q(), c(0.0, 0.0, 0.0) {}
    Rotation(const Quaternion& rotation, const Pnt3d& centre) : q(rotation), c(centre) {}
    Rotation(const Rotation& o) = default;
    Rotation& operator=(const Rotation& o) = default;

    Rotation* clone() const override;
    Mat4d toMat4d() const override;
    Rotation& power(double t) override;
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double t) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    Rotation& mirrorX() override;
    Rotation& mirrorY() override;
    Rotation& mirrorZ() override;
    void invert() override;
    // Reported as 1 whatever the length of q.
    double determinant() const override { return 1.0; }
    Mat4d logMatrix() const override;
};
