#include "math/Bezier.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int TabulatedDegree = 12;
constexpr std::int32_t Factorial[TabulatedDegree + 1] = {
    1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800, 479001600};

// n! / (i! j!) in floating point, never forming a factorial, so it stays finite far past 170!.
double coefficientBeyondTable(int i, int j, int n) {
    const int m = i + j;
    const int lower = std::min(i, j);
    double c = 1.0;
    for (int k = 1; k <= lower; ++k) c = c * (m - lower + k) / k;  // binomial(m, lower)
    for (int k = m + 1; k <= n; ++k) c *= k;                        // n! / m!
    for (int k = n + 1; k <= m; ++k) c /= k;
    return c;
}

}  // namespace

double bernstein(int i, int j, double u, double v, int n) {
    if (i < 0 || j < 0 || n < 0) return 0.0;
    const double powers = intPower(u, i) * intPower(v, j);
    if (n <= TabulatedDegree && i <= TabulatedDegree && j <= TabulatedDegree) {
        const std::int64_t denominator = std::int64_t(Factorial[i]) * Factorial[j];
        return powers * Factorial[n] / double(denominator);
    }
    return powers * coefficientBeyondTable(i, j, n);
}

void bezierSum(int level, int exps[2], double u, double v, const Pnt3d* P, int n, int& k,
               Pnt3d& sum) {
    if (level == 2) {
        if (exps[0] + exps[1] != n) return;
        const double w = bernstein(exps[0], exps[1], u, v, n);
        const Pnt3d& p = P[k++];
        sum.x += w * p.x;
        sum.y += w * p.y;
        sum.z += w * p.z;
        return;
    }
    if (level == 1) {
        // Only the pair whose exponents add up to the degree contributes, so go straight to it:
        // a curve of 256 points would otherwise walk some 33000 pairs per point.
        exps[1] = n - exps[0];
        bezierSum(2, exps, u, v, P, n, k, sum);
        return;
    }
    for (int e = 0; e <= n; ++e) {
        exps[0] = e;
        bezierSum(1, exps, u, v, P, n, k, sum);
    }
}

Pnt3d bezierPoint(double u, double v, const Pnt3d* P, int n) {
    Pnt3d sum(0.0, 0.0, 0.0);
    int exps[2] = {0, 0};
    int k = 0;
    bezierSum(0, exps, u, v, P, n, k, sum);
    return sum;
}
