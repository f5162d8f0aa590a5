/*
 * Acts on the offset t alone: points gain t, or t times tau for a partial move. Power scales t,
 * invert negates it, and the matrix and its logarithm both carry t in their last column.
 */
#include "math/Translation.h"

#include <typeinfo>

Translation* Translation::clone() const { return new Translation(*this); }

Mat4d Translation::toMat4d() const { return Mat4d::translation(t); }

Translation& Translation::power(double tau) {
    t *= tau;
    return *this;
}

void Translation::apply(Pnt3d& p) const { p += t; }

void Translation::applyPointVector(Pnt3d& p, Vec3d&) const { p += t; }

void Translation::applyPartial(Pnt3d& p, double tau) const { p += t * tau; }

void Translation::cast(const Transformation* other) {
    if (!other || typeid(*other) != typeid(*this))
        failCast("A Translation only cast a Translation.");
    *this = static_cast<const Translation&>(*other);
}

// Without the factor 2 of the other classes.
int Translation::steps(const BBox3d&, double tol) const {
    // A length of 2 with tol 0.5 gives 7.5, which is taken up to 8 steps; the box plays no part.
    return stepsFor((1.875 / tol) * t.length());
}

Translation& Translation::mirrorX() { t.x = -t.x; return *this; }
Translation& Translation::mirrorY() { t.y = -t.y; return *this; }
Translation& Translation::mirrorZ() { t.z = -t.z; return *this; }

void Translation::invert() { t = -t; }

Mat4d Translation::logMatrix() const {
    Mat4d l = Mat4d::zero();
    l(0, 3) = t.x;
    l(1, 3) = t.y;
    l(2, 3) = t.z;
    return l;
}
