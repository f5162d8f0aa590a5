/*
 * Implements the quaternion rotation about the origin and its Transformation operations. rotate
 * holds the vector formula that apply and applyPointVector use, power scales the rotation angle
 * and applyPartial uses it on a copy, and rotationVector feeds logMatrix. stepsAbout sizes the
 * subdivision of a swept box for any centre, which lets Rotation reuse it.
 */
#include "math/Quaternion.h"

#include "math/DeterministicMath.h"

#include <cmath>
#include <typeinfo>

double Quaternion::norm() const { return std::sqrt(w * w + x * x + y * y + z * z); }

Quaternion* Quaternion::clone() const { return new Quaternion(*this); }

Mat4d Quaternion::rotationMatrix(double f) const {
    return Mat4d(1 - f * (y * y + z * z), f * (x * y - w * z), f * (x * z + w * y), 0,
                 f * (x * y + w * z), 1 - f * (x * x + z * z), f * (y * z - w * x), 0,
                 f * (x * z - w * y), f * (y * z + w * x), 1 - f * (x * x + y * y), 0,
                 0, 0, 0, 1);
}

Mat4d Quaternion::toMat4d() const { return rotationMatrix(2.0 / norm()); }

Vec3d Quaternion::rotate(const Vec3d& p) const {
    const Vec3d v(x, y, z);
    // Example: q = (cos 45°, 0, 0, sin 45°) sends (1, 0, 0) to (0, 1, 0), since the first two
    // terms vanish and 2w (v x p) = (0, 1, 0).
    return p * (w * w - v.length2()) + v * (2.0 * v.dot(p)) + v.cross(p) * (2.0 * w);
}

void Quaternion::apply(Pnt3d& p) const { p = Pnt3d(rotate(p.toVec3d())); }

void Quaternion::applyPointVector(Pnt3d& p, Vec3d& u) const {
    apply(p);
    u = rotate(u);
}

Quaternion& Quaternion::power(double t) {
    const double len = vectorPart().length();
    // With no vector part there is no axis, so the result is the identity whatever w was.
    if (len == 0.0) {
        *this = Quaternion(1.0, 0.0, 0.0, 0.0);
        return *this;
    }
    // alpha is the half-angle; w becomes cos(t alpha) and the vector part is rescaled to length
    // sin(t alpha), so the result has unit length even when the input did not. t = 0.5 halves the
    // rotation angle.
    const double alpha = DeterministicMath::atan2(len, w);
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(t * alpha);
    const double scale = turn.sin / len;
    w = turn.cos;
    x *= scale;
    y *= scale;
    z *= scale;
    return *this;
}

void Quaternion::applyPartial(Pnt3d& p, double t) const {
    // Works on a copy, so this quaternion keeps its full rotation.
    Quaternion part(*this);
    part.power(t);
    part.apply(p);
}

void Quaternion::cast(const Transformation* other) {
    // Only the exact dynamic type passes, not a subclass; a null pointer fails as well.
    if (!other || typeid(*other) != typeid(*this))
        failCast("A Quaternion can only cast a Quaternion.");
    *this = static_cast<const Quaternion&>(*other);
}

int Quaternion::stepsAbout(const BBox3d& box, const Pnt3d& origin, double tol) const {
    Vec3d a = vectorPart();
    const double l2 = a.length2();
    // A zero vector part is left as zero, so each corner's distance from the axis is then its full
    // distance from origin.
    if (l2 != 0.0) a = a / std::sqrt(l2);
    double r = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3d k = box.corner(corner) - origin;
        // k minus its projection on the axis is the perpendicular offset, so r ends as the largest
        // corner distance from the axis.
        r = std::fmax(r, (k - a * a.dot(k)).length());
    }
    // For unit q, acos(w) is half the rotation angle, so r times it is half the arc travelled by
    // the farthest corner.
    return stepsFor(r * DeterministicMath::acos(w) * ((1.875 / tol) * 2.0));
}

int Quaternion::steps(const BBox3d& box, double tol) const {
    return stepsAbout(box, Pnt3d(0.0, 0.0, 0.0), tol);
}

// Mirroring by x -> -x keeps the axis component along x and negates the other two, since the axis
// of a rotation behaves as a pseudovector.
Quaternion& Quaternion::mirrorX() { y = -y; z = -z; return *this; }
Quaternion& Quaternion::mirrorY() { x = -x; z = -z; return *this; }
Quaternion& Quaternion::mirrorZ() { x = -x; y = -y; return *this; }

// Negating the vector part gives the conjugate, which is the inverse rotation for a unit
// quaternion.
void Quaternion::invert() { x = -x; y = -y; z = -z; }

Vec3d Quaternion::rotationVector() const {
    const Vec3d v = vectorPart();
    const double len = v.length();
    if (len == 0.0) return Vec3d();
    // The rotation vector has direction v and length equal to the rotation angle, 2 atan2(|v|, w).
    return v * (2.0 * DeterministicMath::atan2(len, w) / len);
}

Mat4d Quaternion::logMatrix() const {
    const Vec3d o = rotationVector();
    // The skew-symmetric matrix of omega: multiplying p by it gives omega x p, and the translation
    // column and bottom row are zero.
    return Mat4d(0, -o.z, o.y, 0,
                 o.z, 0, -o.x, 0,
                 -o.y, o.x, 0, 0,
                 0, 0, 0, 0);
}
