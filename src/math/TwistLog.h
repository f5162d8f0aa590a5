#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

#include <cmath>

// The twist of a local rigid motion: angular part w (0..2), linear part v (3..5). The velocity
// at x is w x x + v; exp of the twist is the rigid motion it generates in unit time.
// Made without values it does no work (octree leaves write it before reading).
struct TwistLog {
    double c[6];

    TwistLog() = default;
    TwistLog(double wx, double wy, double wz, double vx, double vy, double vz)
        : c{wx, wy, wz, vx, vy, vz} {}
    TwistLog(const Vec3d& w, const Vec3d& v) : c{w.x, w.y, w.z, v.x, v.y, v.z} {}

    static TwistLog zero() { return TwistLog(0, 0, 0, 0, 0, 0); }

    double& operator[](int i) { return c[i]; }
    double operator[](int i) const { return c[i]; }

    Vec3d w() const { return Vec3d(c[0], c[1], c[2]); }
    Vec3d v() const { return Vec3d(c[3], c[4], c[5]); }

    TwistLog& operator+=(const TwistLog& o) { for (int i = 0; i < 6; ++i) c[i] += o.c[i]; return *this; }
    TwistLog& operator-=(const TwistLog& o) { for (int i = 0; i < 6; ++i) c[i] -= o.c[i]; return *this; }
    TwistLog& operator*=(double s) { for (double& e : c) e *= s; return *this; }
    TwistLog operator+(const TwistLog& o) const { TwistLog r(*this); return r += o; }
    TwistLog operator-(const TwistLog& o) const { TwistLog r(*this); return r -= o; }
    TwistLog operator*(double s) const { TwistLog r(*this); return r *= s; }

    bool operator==(const TwistLog& o) const {
        for (int i = 0; i < 6; ++i)
            if (c[i] != o.c[i]) return false;
        return true;
    }
    bool operator!=(const TwistLog& o) const { return !(*this == o); }

    bool isFinite() const {
        for (double e : c)
            if (!std::isfinite(e)) return false;
        return true;
    }

    // w x p + v.
    Vec3d velocity(const Pnt3d& p) const {
        return Vec3d(c[1] * p.z - c[2] * p.y + c[3], c[2] * p.x - c[0] * p.z + c[4],
                     c[0] * p.y - c[1] * p.x + c[5]);
    }

    // exp of the twist as a matrix.
    Mat4d toMat4d() const;
    // p moved by exp of the twist, without building the matrix (the inner loop of every
    // vortex ring step).
    void apply(Pnt3d& p) const;
};

inline TwistLog operator*(double s, const TwistLog& t) { return t * s; }
