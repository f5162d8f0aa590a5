#pragma once

#include "math/Mat4d.h"
#include "math/Transformation.h"

// Uniform scaling by s about the centre c.
class Scale : public Transformation {
public:
    double s;
    Pnt3d c;

    Scale() : s(1.0), c(0.0, 0.0, 0.0) {}
    Scale(double factor, const Pnt3d& centre) : s(factor), c(centre) {}
    Scale(const Scale& o) = default;
    Scale& operator=(const Scale& o) = default;

    Scale* clone() const override;
    Mat4d toMat4d() const override;
    Scale& power(double t) override;
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double t) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    Scale& mirrorX() override;
    Scale& mirrorY() override;
    Scale& mirrorZ() override;
    void invert() override;
    double determinant() const override { return s * s * s; }
    Mat4d logMatrix() const override;

    // Steps of a scaling by s about c: shared with ScaleT, where the direction does not enter.
    static int scaleSteps(double s, const Pnt3d& c, const BBox3d& box, double tol);
};
