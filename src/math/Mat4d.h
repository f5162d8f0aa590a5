#pragma once

#include "math/Transformation.h"

// A 4x4 matrix stored column by column: element (row r, column c) at index r + 4c, the
// translation in 12, 13, 14. OpenGL reads the array as it is, so the order is binding.
class Mat4d : public Transformation {
public:
    // Elements are left unset: every user fills them before reading.
    Mat4d() {}
    // Elements given row by row.
    Mat4d(double m00, double m01, double m02, double m03,
          double m10, double m11, double m12, double m13,
          double m20, double m21, double m22, double m23,
          double m30, double m31, double m32, double m33)
        : m{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33} {}
    Mat4d(const Mat4d& o) : Transformation(o) { copyFrom(o); }
    Mat4d& operator=(const Mat4d& o) { copyFrom(o); return *this; }

    static const Mat4d& identity();
    static const Mat4d& mirrorMatrixX();
    static const Mat4d& mirrorMatrixY();
    static const Mat4d& mirrorMatrixZ();
    static Mat4d zero();
    static Mat4d translation(const Vec3d& t);

    double& operator()(int r, int c) { return m[r + 4 * c]; }
    double operator()(int r, int c) const { return m[r + 4 * c]; }
    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }
    const double* data() const { return m; }
    double* data() { return m; }

    // Transformation
    Mat4d* clone() const override;
    Mat4d toMat4d() const override { return *this; }
    Mat4d operator*(const Mat4d& o) const override;
    Mat4d& power(double t) override;
    void applyPointVector(Pnt3d& p, Vec3d& u) const override;
    void apply(Pnt3d& p) const override;
    void applyPartial(Pnt3d& p, double t) const override;
    void cast(const Transformation* other) override;
    int steps(const BBox3d& box, double tol) const override;
    Mat4d& mirrorX() override;
    Mat4d& mirrorY() override;
    Mat4d& mirrorZ() override;
    void invert() override;
    double determinant() const override;
    Mat4d logMatrix() const override { return log(); }

    // The first three rows of column c: an axis of the frame, or for c = 3 its origin.
    Vec3d column(int c) const { return Vec3d(m[4 * c], m[4 * c + 1], m[4 * c + 2]); }

    // Directions use the upper-left 3x3 block alone.
    void applyVector(Vec3d& u) const;

    // Ends the program with "Singular matrix" when |det| < 1e-20: for matrices that cannot
    // be singular unless the program is wrong.
    Mat4d inverse() const;
    // For matrices that input can make singular: false (out untouched) when |det| < 1e-20.
    // Prints nothing; a caller that reports it uses reportSingular.
    bool tryInverse(Mat4d& out) const;
    static bool isInvertible(double det);
    // Writes "Singular matrix" and a newline on stderr (and nothing else).
    static void reportSingular();

    Mat4d exp() const;
    Mat4d log() const;

    // Infinity norm: the largest absolute row sum, last row included.
    double normInf() const;

    Mat4d& operator+=(const Mat4d& o) { for (int i = 0; i < 16; ++i) m[i] += o.m[i]; return *this; }
    Mat4d& operator-=(const Mat4d& o) { for (int i = 0; i < 16; ++i) m[i] -= o.m[i]; return *this; }
    Mat4d& operator*=(double s) { for (double& e : m) e *= s; return *this; }
    Mat4d operator+(const Mat4d& o) const { Mat4d r(*this); return r += o; }
    Mat4d operator-(const Mat4d& o) const { Mat4d r(*this); return r -= o; }
    Mat4d operator*(double s) const { Mat4d r(*this); return r *= s; }

    bool operator==(const Mat4d& o) const;
    bool operator!=(const Mat4d& o) const { return !(*this == o); }

    double m[16];

private:
    void copyFrom(const Mat4d& o) { for (int i = 0; i < 16; ++i) m[i] = o.m[i]; }
    // Adjugate and determinant in one pass; the inverse is adj / det.
    double adjugate(Mat4d& adj) const;
};

inline Mat4d operator*(double s, const Mat4d& a) { return a * s; }
