/*
 * Scales along one direction: a point's offset from c along d is multiplied by s, and the rest of
 * the point is kept. Both matrix forms come from alongDirection, and power, invert and partial
 * moves change only s. Only clone normalises d.
 */
#include "math/ScaleT.h"

#include "math/DeterministicMath.h"
#include "math/Scale.h"

#include <cmath>
#include <typeinfo>

ScaleT* ScaleT::clone() const {
    ScaleT* copy = new ScaleT(*this);
    copy->d.normalize();
    return copy;
}

Mat4d ScaleT::alongDirection(double k) const {
    const double dc = dot(d, c);
    return Mat4d(k * d.x * d.x, k * d.x * d.y, k * d.x * d.z, -k * dc * d.x,
                 k * d.y * d.x, k * d.y * d.y, k * d.y * d.z, -k * dc * d.y,
                 k * d.z * d.x, k * d.z * d.y, k * d.z * d.z, -k * dc * d.z,
                 0, 0, 0, 0);
}

Mat4d ScaleT::toMat4d() const { return Mat4d::identity() + alongDirection(s - 1.0); }

Mat4d ScaleT::logMatrix() const { return alongDirection(DeterministicMath::log(s)); }

ScaleT& ScaleT::power(double t) {
    s = DeterministicMath::pow(s, t);
    return *this;
}

// With s = 3, c at the origin and d = (1, 0, 0), the point p = (2, 5, 0) gains 2 * 2 in x and
// becomes (6, 5, 0).
void ScaleT::apply(Pnt3d& p) const { p += d * ((s - 1.0) * (p - c).dot(d)); }

void ScaleT::applyPointVector(Pnt3d& p, Vec3d& u) const {
    apply(p);
    // Scaling the part of u that lies across d by 1 / s gives, once normalised, the direction a
    // surface normal takes under this scale.
    u += (u - d * u.dot(d)) * (1.0 / s - 1.0);
    u.normalize();
}

void ScaleT::applyPartial(Pnt3d& p, double t) const {
    p += d * ((DeterministicMath::pow(s, t) - 1.0) * (p - c).dot(d));
}

void ScaleT::cast(const Transformation* other) {
    if (!other || typeid(*other) != typeid(*this)) failCast("A ScaleT can only cast a ScaleT.");
    *this = static_cast<const ScaleT&>(*other);
}

int ScaleT::steps(const BBox3d& box, double tol) const { return Scale::scaleSteps(s, c, box, tol); }

ScaleT& ScaleT::mirrorX() { c.x = -c.x; d.x = -d.x; return *this; }
ScaleT& ScaleT::mirrorY() { c.y = -c.y; d.y = -d.y; return *this; }
ScaleT& ScaleT::mirrorZ() { c.z = -c.z; d.z = -d.z; return *this; }

void ScaleT::invert() { s = 1.0 / s; }
