/*
 * Implements rotation about an arbitrary centre by moving points to the centre, applying the
 * quaternion's own operation, and moving them back. toMat4d and logMatrix add the translation that
 * keeps the centre fixed, and stepsAbout is reused with the centre as origin.
 */
#include "math/Rotation.h"

#include <typeinfo>

Rotation* Rotation::clone() const { return new Rotation(*this); }

Mat4d Rotation::toMat4d() const {
    // f = 2: a Rotation trusts its quaternion to be of unit length.
    Mat4d r = q.rotationMatrix(2.0);
    // The translation column is c - R c, which makes R p + t map the centre onto itself.
    Pnt3d rc = c;
    r.apply(rc);
    r(0, 3) = c.x - rc.x;
    r(1, 3) = c.y - rc.y;
    r(2, 3) = c.z - rc.z;
    return r;
}

Rotation& Rotation::power(double t) {
    q.power(t);
    return *this;
}

void Rotation::apply(Pnt3d& p) const {
    // Shift so the centre is the origin, rotate, then shift back.
    Pnt3d local(p - c);
    q.apply(local);
    p = c + local.toVec3d();
}

void Rotation::applyPointVector(Pnt3d& p, Vec3d& u) const {
    Pnt3d local(p - c);
    // u is a direction, so it is rotated without the shift by the centre.
    q.applyPointVector(local, u);
    p = c + local.toVec3d();
}

void Rotation::applyPartial(Pnt3d& p, double t) const {
    Pnt3d local(p - c);
    q.applyPartial(local, t);
    p = c + local.toVec3d();
}

void Rotation::cast(const Transformation* other) {
    if (!other || typeid(*other) != typeid(*this)) failCast("A Rotation can only cast a Rotation.");
    const Rotation& o = static_cast<const Rotation&>(*other);
    // Copies the four components and the centre from the cast source.
    q.w = o.q.w;
    q.x = o.q.x;
    q.y = o.q.y;
    q.z = o.q.z;
    c = o.c;
}

int Rotation::steps(const BBox3d& box, double tol) const { return q.stepsAbout(box, c, tol); }

// Mirroring moves the centre to its reflection and mirrors the quaternion to match.
Rotation& Rotation::mirrorX() { c.x = -c.x; q.mirrorX(); return *this; }
Rotation& Rotation::mirrorY() { c.y = -c.y; q.mirrorY(); return *this; }
Rotation& Rotation::mirrorZ() { c.z = -c.z; q.mirrorZ(); return *this; }

// The inverse rotation turns about the same centre, so c is left alone.
void Rotation::invert() { q.invert(); }

Mat4d Rotation::logMatrix() const {
    // With no vector part the rotation is the identity and its logarithm is all zero.
    if (q.vectorPart().length() == 0.0) return Mat4d::zero();
    Mat4d l = q.logMatrix();
    // The generator of a turn about c is omega x (p - c) = omega x p + c x omega, which gives this
    // translation column.
    const Vec3d t = c.cross(q.rotationVector());
    l(0, 3) = t.x;
    l(1, 3) = t.y;
    l(2, 3) = t.z;
    return l;
}
