/*
 * Defines the point type shared by the math code, with arithmetic that mixes points with Vec3d,
 * component access by index, length and normalisation, and free dot and cross helpers. The Vec3d
 * members that take a Pnt3d are defined at the end, where Pnt3d is complete.
 */
#pragma once

#include "math/Vec3d.h"

#include <cmath>

// A position. Made without values it does no work: octree leaves are created in bulk and
// written before they are read. Use Pnt3d{} or Pnt3d::zero() for the origin.
struct Pnt3d {
    double x, y, z;

    // Being = default keeps the type trivially default-constructible, so a plain declaration or
    // bulk array leaves x, y and z indeterminate until written.
    Pnt3d() = default;
    Pnt3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // Both conversions to and from Vec3d are explicit, so a point and a direction are never
    // silently exchanged.
    explicit Pnt3d(const Vec3d& v) : x(v.x), y(v.y), z(v.z) {}
    explicit operator Vec3d() const { return Vec3d(x, y, z); }
    Vec3d toVec3d() const { return Vec3d(x, y, z); }

    static Pnt3d zero() { return Pnt3d(0.0, 0.0, 0.0); }

    // i must be 0, 1 or 2; component indexes its three-entry table without a check.
    double& operator[](int i) { return this->*component(i); }
    double operator[](int i) const { return this->*component(i); }

    Pnt3d& operator+=(const Pnt3d& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Pnt3d& operator-=(const Pnt3d& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Pnt3d& operator+=(const Vec3d& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Pnt3d& operator-=(const Vec3d& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Pnt3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    Pnt3d& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }

    Pnt3d operator-() const { return Pnt3d(-x, -y, -z); }
    // point + point is kept for weighted sums (Bezier, centroids).
    Pnt3d operator+(const Pnt3d& o) const { return Pnt3d(x + o.x, y + o.y, z + o.z); }
    // The difference of two points is a Vec3d, a direction, not a point.
    Vec3d operator-(const Pnt3d& o) const { return Vec3d(x - o.x, y - o.y, z - o.z); }
    Pnt3d operator+(const Vec3d& o) const { return Pnt3d(x + o.x, y + o.y, z + o.z); }
    Pnt3d operator-(const Vec3d& o) const { return Pnt3d(x - o.x, y - o.y, z - o.z); }
    Pnt3d operator*(double s) const { return Pnt3d(x * s, y * s, z * s); }
    Pnt3d operator/(double s) const { return Pnt3d(x / s, y / s, z / s); }

    bool operator==(const Pnt3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Pnt3d& o) const { return !(*this == o); }

    double dot(const Pnt3d& o) const { return x * o.x + y * o.y + z * o.z; }
    double dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d cross(const Pnt3d& o) const {
        return Vec3d(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    Vec3d cross(const Vec3d& o) const {
        return Vec3d(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    double length2() const { return x * x + y * y + z * z; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    double length() const { return std::sqrt(length2()); }

    Pnt3d& normalize() {
        const double l2 = length2();
        // A zero point stays zero instead of turning into NaN from a division by zero.
        if (l2 != 0.0) *this *= 1.0 / std::sqrt(l2);
        return *this;
    }
    Pnt3d normalized() const { Pnt3d r(*this); return r.normalize(); }

private:
    static double Pnt3d::*component(int i) {
        // Member pointers pick the field by name, so indexing does not rely on x, y and z being
        // laid out contiguously.
        static constexpr double Pnt3d::*members[3] = {&Pnt3d::x, &Pnt3d::y, &Pnt3d::z};
        return members[i];
    }
};

inline Pnt3d operator*(double s, const Pnt3d& p) { return p * s; }
inline Pnt3d operator+(const Vec3d& v, const Pnt3d& p) { return p + v; }

inline double dot(const Pnt3d& a, const Pnt3d& b) { return a.dot(b); }
inline double dot(const Pnt3d& a, const Vec3d& b) { return a.dot(b); }
inline double dot(const Vec3d& a, const Pnt3d& b) { return b.dot(a); }
inline Vec3d cross(const Pnt3d& a, const Pnt3d& b) { return a.cross(b); }
inline Vec3d cross(const Pnt3d& a, const Vec3d& b) { return a.cross(b); }
inline Vec3d cross(const Vec3d& a, const Pnt3d& b) { return a.cross(b); }

// Defined here rather than with Vec3d because the body needs Pnt3d's members.
inline double Vec3d::dot(const Pnt3d& o) const { return x * o.x + y * o.y + z * o.z; }
inline Vec3d Vec3d::cross(const Pnt3d& o) const {
    return Vec3d(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}
