#pragma once

#include "math/Vec3d.h"

// A 3x3 matrix stored column by column: element (row r, column c) at index r + 3c, so a
// Jacobian keeps d/dx in 0..2, d/dy in 3..5 and d/dz in 6..8.
struct Mat3d {
    double m[9];

    // The zero matrix.
    Mat3d() : m{0, 0, 0, 0, 0, 0, 0, 0, 0} {}
    // Elements given row by row, as one reads them on paper.
    Mat3d(double m00, double m01, double m02,
          double m10, double m11, double m12,
          double m20, double m21, double m22)
        : m{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}

    static Mat3d fromColumns(const Vec3d& c0, const Vec3d& c1, const Vec3d& c2) {
        return Mat3d(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
    }
    static Mat3d identity() { return Mat3d(1, 0, 0, 0, 1, 0, 0, 0, 1); }

    double& operator()(int r, int c) { return m[r + 3 * c]; }
    double operator()(int r, int c) const { return m[r + 3 * c]; }
    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }
    const double* data() const { return m; }
    double* data() { return m; }

    Vec3d column(int c) const { return Vec3d(m[3 * c], m[3 * c + 1], m[3 * c + 2]); }

    Mat3d& operator+=(const Mat3d& o) { for (int i = 0; i < 9; ++i) m[i] += o.m[i]; return *this; }
    Mat3d& operator-=(const Mat3d& o) { for (int i = 0; i < 9; ++i) m[i] -= o.m[i]; return *this; }
    Mat3d& operator*=(double s) { for (double& e : m) e *= s; return *this; }

    Mat3d operator+(const Mat3d& o) const { Mat3d r(*this); return r += o; }
    Mat3d operator-(const Mat3d& o) const { Mat3d r(*this); return r -= o; }
    Mat3d operator*(double s) const { Mat3d r(*this); return r *= s; }

    Mat3d operator*(const Mat3d& o) const {
        Mat3d r;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) {
                const double b = o.m[k + 3 * c];
                for (int i = 0; i < 3; ++i) r.m[i + 3 * c] += m[i + 3 * k] * b;
            }
        return r;
    }

    // This matrix times the transpose of o, without forming the transpose.
    Mat3d mulTransposed(const Mat3d& o) const {
        Mat3d r;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) {
                const double b = o.m[c + 3 * k];
                for (int i = 0; i < 3; ++i) r.m[i + 3 * c] += m[i + 3 * k] * b;
            }
        return r;
    }

    Mat3d transposed() const {
        return Mat3d(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    }

    Vec3d operator*(const Vec3d& a) const {
        return Vec3d(m[0] * a.x + m[3] * a.y + m[6] * a.z,
                     m[1] * a.x + m[4] * a.y + m[7] * a.z,
                     m[2] * a.x + m[5] * a.y + m[8] * a.z);
    }

    // Whether every element lies within tolerance of the identity's; never for one that is not
    // a number.
    bool nearIdentity(double tolerance) const {
        const Mat3d identity = Mat3d::identity();
        for (int i = 0; i < 9; ++i)
            if (!(std::fabs(m[i] - identity.m[i]) <= tolerance)) return false;
        return true;
    }

    double determinant() const {
        return m[0] * (m[4] * m[8] - m[7] * m[5])
             - m[3] * (m[1] * m[8] - m[7] * m[2])
             + m[6] * (m[1] * m[5] - m[4] * m[2]);
    }

    bool operator==(const Mat3d& o) const {
        for (int i = 0; i < 9; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const Mat3d& o) const { return !(*this == o); }

    // Eigen-decomposition of a symmetric matrix, implemented in Mat3d.cpp.
    // (The owner of Mat3d.cpp may edit these two declarations.)
    // Fills values in decreasing order and vectors[k] belonging to values[k]
    // (directions, not unit length); always returns 3.
    int eigen(Vec3d& values, Vec3d vectors[3]) const;
    // A nonzero x with (M - lambda I) x close to 0, not normalised.
    Vec3d eigenvector(double lambda) const;
};

inline Mat3d operator*(double s, const Mat3d& a) { return a * s; }
