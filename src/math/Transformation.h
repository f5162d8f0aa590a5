#pragma once

#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

class Mat4d;

// The family of geometric transformations of space: Mat4d, Quaternion, Rotation, Scale,
// ScaleT and Translation. Objects are plain values; only clone puts one on the heap, and the
// caller owns it and deletes it through this base.
class Transformation {
public:
    virtual ~Transformation() = default;

    virtual Transformation* clone() const = 0;
    virtual Mat4d toMat4d() const = 0;
    // toMat4d() times m.
    virtual Mat4d operator*(const Mat4d& m) const;
    // This transformation's matrix product with other.toMat4d(): other acts first.
    virtual Mat4d compose(const Transformation& other) const;
    // Becomes its t-th power: 0.5 the half motion, -1 the inverse.
    virtual Transformation& power(double t) = 0;
    virtual void applyPointVector(Pnt3d& p, Vec3d& u) const = 0;
    virtual void apply(Pnt3d& p) const = 0;
    // Moves p by the t-th power of the transformation.
    virtual void applyPartial(Pnt3d& p, double t) const = 0;
    // Copies another object of the same class; anything else is a programming error and ends
    // the program.
    virtual void cast(const Transformation* other) = 0;
    // Equal sub-steps, at least 1, that keep the box corners' displacement per step near tol.
    virtual int steps(const BBox3d& box, double tol) const = 0;
    virtual Transformation& mirrorX() = 0;
    virtual Transformation& mirrorY() = 0;
    virtual Transformation& mirrorZ() = 0;
    // 1 mirrors in x = 0, 2 in y = 0, 3 in z = 0; other axes do nothing.
    virtual Transformation& mirror(int axis);
    virtual void invert() = 0;
    virtual double determinant() const = 0;
    // The generator L with exp(L) = toMat4d().
    virtual Mat4d logMatrix() const = 0;

protected:
    Transformation() = default;
    Transformation(const Transformation&) = default;
    Transformation& operator=(const Transformation&) = default;

    // Prints message on stderr and ends the program with status 1.
    [[noreturn]] static void failCast(const char* message);
    // A real step count taken up to the next integer; 1 or less (and NaN) give 1, and counts
    // beyond an int are clamped rather than overflowing.
    static int stepsFor(double n);
};
