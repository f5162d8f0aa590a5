/*
 * Implements uniform scaling about a centre through the Transformation interface. Every point
 * operation scales the offset from c; powers and partial application raise s to the power t, and
 * the logarithm matrix is the generator of that family.
 */
#include "math/Scale.h"

#include "math/DeterministicMath.h"

#include <cmath>
#include <typeinfo>

Scale* Scale::clone() const { return new Scale(*this); }

Mat4d Scale::toMat4d() const {
    // The translation (1 - s) c keeps the centre fixed: with s = 2 and c = (1, 0, 0), the point
    // (1, 0, 0) maps to 2 - 1 = 1.
    return Mat4d(s, 0, 0, (1 - s) * c.x,
                 0, s, 0, (1 - s) * c.y,
                 0, 0, s, (1 - s) * c.z,
                 0, 0, 0, 1);
}

Scale& Scale::power(double t) {
    s = DeterministicMath::pow(s, t);
    return *this;
}

void Scale::apply(Pnt3d& p) const { p = c + (p - c) * s; }

// A uniform scale leaves directions unchanged, so u is not touched.
void Scale::applyPointVector(Pnt3d& p, Vec3d&) const { apply(p); }

// Scales by s^t without changing this transformation, the counterpart of power on a copy.
void Scale::applyPartial(Pnt3d& p, double t) const { p = c + (p - c) * DeterministicMath::pow(s, t); }

void Scale::cast(const Transformation* other) {
    if (!other || typeid(*other) != typeid(*this)) failCast("A Scale can only cast a Scale.");
    *this = static_cast<const Scale&>(*other);
}

int Scale::scaleSteps(double s, const Pnt3d& c, const BBox3d& box, double tol) {
    double r = 0.0;
    // r is the distance from c to the farthest box corner.
    for (int corner = 0; corner < 8; ++corner) r = std::fmax(r, (box.corner(corner) - c).length());
    return stepsFor(r * DeterministicMath::log(s) * s * ((1.875 / tol) * 2.0));
}

int Scale::steps(const BBox3d& box, double tol) const { return scaleSteps(s, c, box, tol); }

Scale& Scale::mirrorX() { c.x = -c.x; return *this; }
Scale& Scale::mirrorY() { c.y = -c.y; return *this; }
Scale& Scale::mirrorZ() { c.z = -c.z; return *this; }

// The reciprocal undoes the scale about the same centre; s = 0 gives an infinite factor.
void Scale::invert() { s = 1.0 / s; }

Mat4d Scale::logMatrix() const {
    const double l = DeterministicMath::log(s);
    // The generator of scaling about c: the velocity of p is l (p - c), hence -l c in the
    // translation column and a zero bottom row.
    return Mat4d(l, 0, 0, -l * c.x,
                 0, l, 0, -l * c.y,
                 0, 0, l, -l * c.z,
                 0, 0, 0, 0);
}
