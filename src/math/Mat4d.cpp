#include "math/Mat4d.h"

#include "math/DeterministicMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

constexpr double SingularDeterminant = 1e-20;

// Log: the series and each square root stop after this many terms or iterations.
constexpr int LogBudget = 4096;
// Log: square roots halve the generator; 2^128 covers every motion whose numbers are sane.
// Beyond it the matrix is not going to approach the identity (negative eigenvalues), and
// rooting on would never end.
constexpr int MaxSquareRoots = 128;
constexpr double RootTolerance = 1e-6;
constexpr double SeriesTolerance = 1e-6;

[[noreturn]] void singularMatrix() {
    Mat4d::reportSingular();
    std::exit(1);
}

double det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The squarings of the exponential: the fewest that bring the norm to 1/2 or below, where the
// degree-6 Pade approximant is accurate to rounding. A count by the natural logarithm would
// leave scaled norms up to (e/2)^s and results wrong by orders of magnitude for norms in the
// hundreds. A norm that is not finite gets none: no count would mean anything.
int squaringsFor(double norm) {
    if (!(norm > 0.5) || !std::isfinite(norm)) return 0;
    int s = int(std::ceil(DeterministicMath::log2(norm / 0.5)));
    while (std::ldexp(norm, -s) > 0.5) ++s;  // guards the rounding of log2
    return s;
}

// Denman-Beavers: Y -> sqrt(A), Z -> inverse of sqrt(A). Stops once Y moves by less than the
// tolerance relative to its size (convergence is quadratic, so the last step is far finer).
Mat4d squareRoot(const Mat4d& a) {
    Mat4d y(a);
    Mat4d z(Mat4d::identity());
    for (int budget = LogBudget; --budget > 0;) {
        const Mat4d yi = y.inverse();
        const Mat4d zi = z.inverse();
        const Mat4d next = (y + zi) * 0.5;
        z = (z + yi) * 0.5;
        const double change = (next - y).normInf();
        y = next;
        if (change <= RootTolerance * std::fmax(1.0, y.normInf())) break;
    }
    return y;
}

}  // namespace

const Mat4d& Mat4d::identity() {
    static const Mat4d m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

const Mat4d& Mat4d::mirrorMatrixX() {
    static const Mat4d m(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

const Mat4d& Mat4d::mirrorMatrixY() {
    static const Mat4d m(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

const Mat4d& Mat4d::mirrorMatrixZ() {
    static const Mat4d m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    return m;
}

Mat4d Mat4d::zero() { return Mat4d(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

Mat4d Mat4d::translation(const Vec3d& t) {
    return Mat4d(1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1);
}

Mat4d* Mat4d::clone() const { return new Mat4d(*this); }

Mat4d Mat4d::operator*(const Mat4d& o) const {
    Mat4d r = zero();
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) {
            const double b = o.m[k + 4 * j];
            for (int i = 0; i < 4; ++i) r.m[i + 4 * j] += m[i + 4 * k] * b;
        }
    return r;
}

void Mat4d::apply(Pnt3d& p) const {
    const double x = p.x, y = p.y, z = p.z;
    p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void Mat4d::applyVector(Vec3d& u) const {
    const double x = u.x, y = u.y, z = u.z;
    u.x = m[0] * x + m[4] * y + m[8] * z;
    u.y = m[1] * x + m[5] * y + m[9] * z;
    u.z = m[2] * x + m[6] * y + m[10] * z;
}

void Mat4d::applyPointVector(Pnt3d& p, Vec3d& u) const {
    apply(p);
    applyVector(u);
}

void Mat4d::cast(const Transformation* other) {
    if (!other || typeid(*other) != typeid(*this)) failCast("A Mat4d can only cast a Mat4d.");
    copyFrom(static_cast<const Mat4d&>(*other));
}

Mat4d& Mat4d::mirrorX() { return *this = mirrorMatrixX() * *this; }
Mat4d& Mat4d::mirrorY() { return *this = mirrorMatrixY() * *this; }
Mat4d& Mat4d::mirrorZ() { return *this = mirrorMatrixZ() * *this; }

double Mat4d::adjugate(Mat4d& adj) const {
    const Mat4d& a = *this;
    double det = 0.0;
    for (int i = 0; i < 4; ++i) {
        // Rows and columns without i and j, in ascending order.
        int r[3], nr = 0;
        for (int k = 0; k < 4; ++k)
            if (k != i) r[nr++] = k;
        for (int j = 0; j < 4; ++j) {
            int c[3], nc = 0;
            for (int k = 0; k < 4; ++k)
                if (k != j) c[nc++] = k;
            const double minor = det3(a(r[0], c[0]), a(r[0], c[1]), a(r[0], c[2]),
                                      a(r[1], c[0]), a(r[1], c[1]), a(r[1], c[2]),
                                      a(r[2], c[0]), a(r[2], c[1]), a(r[2], c[2]));
            const double cofactor = ((i + j) % 2 == 0) ? minor : -minor;
            adj(j, i) = cofactor;
            if (j == 0) det += a(i, 0) * cofactor;
        }
    }
    return det;
}

double Mat4d::determinant() const {
    Mat4d adj;
    return adjugate(adj);
}

void Mat4d::reportSingular() { std::fprintf(stderr, "Singular matrix\n"); }

bool Mat4d::isInvertible(double det) { return std::fabs(det) >= SingularDeterminant; }

bool Mat4d::tryInverse(Mat4d& out) const {
    Mat4d adj;
    const double det = adjugate(adj);
    if (!isInvertible(det)) return false;
    out = adj * (1.0 / det);
    return true;
}

Mat4d Mat4d::inverse() const {
    Mat4d r;
    if (!tryInverse(r)) singularMatrix();
    return r;
}

void Mat4d::invert() { *this = inverse(); }

double Mat4d::normInf() const {
    double best = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double row = std::fabs(m[i]) + std::fabs(m[i + 4]) + std::fabs(m[i + 8])
                         + std::fabs(m[i + 12]);
        if (row > best) best = row;
    }
    return best;
}

bool Mat4d::operator==(const Mat4d& o) const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i]) return false;
    return true;
}

Mat4d Mat4d::exp() const {
    // Scaling and squaring with the diagonal Pade approximant of degree 6: all six terms, as
    // five alone leave errors near 1e-6 even on well-scaled matrices.
    static const double coefficient[6] = {1.0 / 2,   5.0 / 44,    1.0 / 66,
                                          1.0 / 792, 1.0 / 15840, 1.0 / 665280};
    const int s = squaringsFor(normInf());
    const Mat4d a = (*this) * (1.0 / std::ldexp(1.0, s));
    Mat4d n(identity()), d(identity()), x(identity());
    for (int k = 0; k < 6; ++k) {
        x = x * a;
        const Mat4d term = x * coefficient[k];
        n += term;
        if (k % 2 == 0) d -= term;
        else d += term;
    }
    d.invert();
    Mat4d f = d * n;
    for (int i = 0; i < s; ++i) f = f * f;
    return f;
}

Mat4d Mat4d::log() const {
    Mat4d a(*this);
    int k = 0;
    while ((a - identity()).normInf() > 0.5 && k < MaxSquareRoots) {
        a = squareRoot(a);
        ++k;
    }
    const Mat4d b = identity() - a;
    Mat4d sum(b), x(b);
    int n = 1;
    for (int budget = LogBudget; x.normInf() > SeriesTolerance && --budget > 0;) {
        x = x * b;
        ++n;
        sum += x * (1.0 / n);
    }
    return sum * -std::ldexp(1.0, k);
}

Mat4d& Mat4d::power(double t) {
    return *this = (log() * t).exp();
}

void Mat4d::applyPartial(Pnt3d& p, double t) const {
    (log() * t).exp().apply(p);
}

int Mat4d::steps(const BBox3d& box, double tol) const {
    const Mat4d l = log();
    double largest = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        Pnt3d q = box.corner(corner);
        l.apply(q);
        const double d2 = q.length2();
        if (d2 > largest) largest = d2;
    }
    return stepsFor(std::sqrt(largest) * ((1.875 / tol) * 2.0));
}
