#pragma once

#include "math/Mat4d.h"
#include "math/Transformation.h"

// Scaling by s along the direction d (meant to be of unit length) through c; directions
// across d are not scaled.
class ScaleT : public Transformation {
public:
    double s;
    Pnt3d c;
    Vec3d d;

    ScaleT() : s(1.0), c(0.0, 0.0, 0.0), d(1.0, 0.0, 0.0) {}
    ScaleT(double factor, const Pnt3d& centre, const Vec3d& direction)
        : s(factor), c(centre), d(direction) {}
    ScaleT(const ScaleT& o) = default;
    ScaleT& operator=(const ScaleT& o) = default;

    // The clone's direction is of unit length.
    ScaleT* clone() const override;
    Mat4d toMat4d() const override;
    ScaleT& power(double t) override;
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double t) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    ScaleT& mirrorX() override;
    ScaleT& mirrorY() override;
    ScaleT& mirrorZ() override;
    void invert() override;
    double determinant() const override { return s; }
    Mat4d logMatrix() const override;

private:
    // The block k d d^T beside the last column -k (d . c) d: toMat4d with k = s - 1 plus the
    // identity, logMatrix with k = ln s.
    Mat4d alongDirection(double k) const;
};
