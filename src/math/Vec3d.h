/*
 * A three-double value type for directions and displacements, with inline componentwise
 * arithmetic, dot and cross products, and a normalize that leaves a zero vector at zero. Indexing
 * goes through a static table of pointers to members, so [0], [1] and [2] read and write x, y and
 * z directly. Products with a point are only declared here and are defined with the point type.
 */
#pragma once

#include <cmath>

struct Pnt3d;

// A direction or displacement. Plain value: three doubles, inline arithmetic.
struct Vec3d {
    double x, y, z;

    Vec3d() : x(0.0), y(0.0), z(0.0) {}
    Vec3d(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}

    // component(i) picks the member and ->* binds it to this object, so v[1] = 5 sets v.y.
    double& operator[](int i) { return this->*component(i); }
    double operator[](int i) const { return this->*component(i); }

    Vec3d& operator+=(const Vec3d& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3d& operator-=(const Vec3d& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    Vec3d& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }

    Vec3d operator-() const { return Vec3d(-x, -y, -z); }
    Vec3d operator+(const Vec3d& o) const { return Vec3d(x + o.x, y + o.y, z + o.z); }
    Vec3d operator-(const Vec3d& o) const { return Vec3d(x - o.x, y - o.y, z - o.z); }
    Vec3d operator*(double s) const { return Vec3d(x * s, y * s, z * s); }
    Vec3d operator/(double s) const { return Vec3d(x / s, y / s, z / s); }

    bool operator==(const Vec3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3d& o) const { return !(*this == o); }

    double dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d cross(const Vec3d& o) const {
        return Vec3d(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // Mixed with a point: defined in Pnt3d.h, which any caller holding a point includes.
    double dot(const Pnt3d& o) const;
    Vec3d cross(const Pnt3d& o) const;
    double length2() const { return x * x + y * y + z * z; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    double length() const { return std::sqrt(length2()); }

    // A zero vector has no direction: it stays zero instead of becoming NaN.
    Vec3d& normalize() {
        // The test is on the exact squared length, so any non-zero vector is scaled: (3, 0, 4) has
        // l2 = 25 and becomes (0.6, 0, 0.8).
        const double l2 = length2();
        if (l2 != 0.0) *this *= 1.0 / std::sqrt(l2);
        return *this;
    }
    Vec3d normalized() const { Vec3d r(*this); return r.normalize(); }

private:
    static double Vec3d::*component(int i) {
        // Built once and kept in member order, so that index 0, 1, 2 matches x, y, z.
        static constexpr double Vec3d::*members[3] = {&Vec3d::x, &Vec3d::y, &Vec3d::z};
        return members[i];
    }
};

inline Vec3d operator*(double s, const Vec3d& v) { return v * s; }
inline double dot(const Vec3d& a, const Vec3d& b) { return a.dot(b); }
inline Vec3d cross(const Vec3d& a, const Vec3d& b) { return a.cross(b); }
