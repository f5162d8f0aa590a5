#pragma once

#include "math/Pnt3d.h"

// x to the power n by binary powering; 1 for every n <= 0 (also for x = 0).
inline double intPower(double x, int n) {
    double result = 1.0;
    double square = x;
    for (long bit = 1; bit <= n; bit *= 2) {
        if (n & bit) result *= square;
        square *= square;
    }
    return result;
}

// The Bernstein weight n! / (i! j!) * u^i * v^j. Exact integer factorials up to degree 12,
// a floating-point coefficient beyond (curves may carry up to 256 control points).
double bernstein(int i, int j, double u, double v, int n);
// The weight of exponents (i, j) on a curve of degree i + j at parameter t: t^i (1 - t)^j
// times (i + j)! / (i! j!), the form the curve nodes evaluate.
inline double bernstein(int i, int j, double t) { return bernstein(i, j, t, 1.0 - t, i + j); }

// Walks the exponent pairs (0, n), (1, n - 1), ..., (n, 0) level by level; the k-th pair
// met weights control point P[k] into sum. exps holds the pair being assigned.
void bezierSum(int level, int exps[2], double u, double v, const Pnt3d* P, int n, int& k,
               Pnt3d& sum);

// The point of degree n with parameters (u, v), usually v = 1 - u: P[0] at u = 0, P[n] at u = 1.
// P holds n + 1 points.
Pnt3d bezierPoint(double u, double v, const Pnt3d* P, int n);
