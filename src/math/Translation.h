/*
 * Declares a translation whose only state is the public offset t. Every operation reduces to
 * updates or reads of it, and no matrix is kept.
 */
#pragma once

#include "math/Mat4d.h"
#include "math/Transformation.h"

// Translation by t.
class Translation : public Transformation {
public:
    Vec3d t;

    Translation() : t() {}
    explicit Translation(const Vec3d& offset) : t(offset) {}
    Translation(const Translation& o) = default;
    Translation& operator=(const Translation& o) = default;

    Translation* clone() const override;
    Mat4d toMat4d() const override;
    Translation& power(double tau) override;
    // Moves p only; u is left unchanged, since a translation turns no direction.
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double tau) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    Translation& mirrorX() override;
    Translation& mirrorY() override;
    Translation& mirrorZ() override;
    void invert() override;
    // A translation keeps volumes.
    double determinant() const override { return 1.0; }
    Mat4d logMatrix() const override;
};
