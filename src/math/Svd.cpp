#include "math/Svd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int maxSweeps = 30;

// sqrt(x^2 + y^2) without overflow or destructive underflow.
double hypotenuse(double x, double y) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    if (ax > ay) return ax * std::sqrt(1.0 + (ay / ax) * (ay / ax));
    if (ay == 0.0) return 0.0;
    return ay * std::sqrt(1.0 + (ax / ay) * (ax / ay));
}

double withSignOf(double magnitude, double sign) {
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// An element is negligible when adding it to the matrix's norm changes nothing.
bool negligible(double x, double anorm) {
    return std::fabs(x) + anorm == anorm;
}

// Rotates columns i and j of mat by the Givens rotation (c, s).
void rotateColumns(MatMNd& mat, int i, int j, double c, double s) {
    double* ci = &mat(0, i);
    double* cj = &mat(0, j);
    for (int k = 0; k < mat.rows(); ++k) {
        const double x = ci[k];
        const double z = cj[k];
        ci[k] = x * c + z * s;
        cj[k] = z * c - x * s;
    }
}

// Householder reduction of a to upper bidiagonal form: the diagonal goes to w, the
// superdiagonal to rv1 (rv1[i] couples columns i - 1 and i). Returns the norm estimate used
// by the negligibility test.
double bidiagonalise(MatMNd& a, VecNd& w, VecNd& rv1) {
    const int m = a.rows();
    const int n = a.cols();
    double g = 0.0, scale = 0.0, anorm = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        rv1[i] = scale * g;
        g = scale = 0.0;
        if (i < m) {
            for (int k = i; k < m; ++k) scale += std::fabs(a(k, i));
            if (scale != 0.0) {
                double s = 0.0;
                for (int k = i; k < m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                const double f = a(i, i);
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k < m; ++k) sum += a(k, i) * a(k, j);
                    const double factor = sum / h;
                    for (int k = i; k < m; ++k) a(k, j) += factor * a(k, i);
                }
                for (int k = i; k < m; ++k) a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = scale = 0.0;
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                double s = 0.0;
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k < n; ++k) rv1[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    double sum = 0.0;
                    for (int k = l; k < n; ++k) sum += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k) a(j, k) += sum * rv1[k];
                }
                for (int k = l; k < n; ++k) a(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }
    return anorm;
}

// Builds V from the right-hand Householder vectors left in the rows of a.
void accumulateRight(const MatMNd& a, const VecNd& rv1, MatMNd& v) {
    const int n = a.cols();
    double g = 0.0;
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                // Double division keeps a tiny a(i, l) from underflowing the product.
                for (int j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    double s = 0.0;
                    for (int k = l; k < n; ++k) s += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j < n; ++j) v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }
}

// Builds U in place over a from the left-hand Householder vectors in its columns.
void accumulateLeft(MatMNd& a, const VecNd& w) {
    const int m = a.rows();
    const int n = a.cols();
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        const int l = i + 1;
        double g = w[i];
        for (int j = l; j < n; ++j) a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double s = 0.0;
                for (int k = l; k < m; ++k) s += a(k, i) * a(k, j);
                const double f = (s / a(i, i)) * g;
                for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j) a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }
}

// Zeroes rv1[l] when w[l - 1] is negligible, chasing it down the bidiagonal with rotations
// of the columns l - 1 and l..k of U.
void cancelSuperdiagonal(MatMNd& a, VecNd& w, VecNd& rv1, int l, int k, double anorm) {
    const int nm = l - 1;
    double c = 0.0, s = 1.0;
    for (int i = l; i <= k; ++i) {
        const double f = s * rv1[i];
        rv1[i] = c * rv1[i];
        if (negligible(f, anorm)) break;
        const double g = w[i];
        double h = hypotenuse(f, g);
        w[i] = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        rotateColumns(a, nm, i, c, s);
    }
}

// One implicitly shifted QR sweep over the block l..k, the shift taken from its trailing 2x2.
void shiftedSweep(MatMNd& a, VecNd& w, VecNd& rv1, MatMNd& v, int l, int k) {
    double x = w[l];
    const int nm = k - 1;
    double y = w[nm];
    double g = rv1[nm];
    double h = rv1[k];
    const double z0 = w[k];
    double f = ((y - z0) * (y + z0) + (g - h) * (g + h)) / (2.0 * h * y);
    g = hypotenuse(f, 1.0);
    f = ((x - z0) * (x + z0) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
    double c = 1.0, s = 1.0;
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        double z = hypotenuse(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        rotateColumns(v, j, i, c, s);
        z = hypotenuse(f, h);
        w[j] = z;
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotateColumns(a, j, i, c, s);
    }
    rv1[l] = 0.0;
    rv1[k] = f;
    w[k] = x;
}

// Diagonalises the bidiagonal form, from the last singular value to the first.
void diagonalise(MatMNd& a, VecNd& w, VecNd& rv1, MatMNd& v, double anorm) {
    const int n = a.cols();
    for (int k = n - 1; k >= 0; --k) {
        for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
            // Find the top l of the unreduced block ending at k. rv1[0] is always 0, so the
            // block never reaches above row 0 (tested by index too, since a NaN makes no
            // comparison true).
            bool cancel = true;
            int l = k;
            for (; l >= 0; --l) {
                if (l == 0 || negligible(rv1[l], anorm)) {
                    cancel = false;
                    break;
                }
                if (negligible(w[l - 1], anorm)) break;
            }
            if (cancel) cancelSuperdiagonal(a, w, rv1, l, k, anorm);
            if (l == k) {
                if (w[k] < 0.0) {
                    w[k] = -w[k];
                    for (int j = 0; j < n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            if (sweep == maxSweeps) std::fputs("no convergence in 30 svdcmp iterations\n", stderr);
            shiftedSweep(a, w, rv1, v, l, k);
        }
    }
}

}  // namespace

void svdcmp(MatMNd& a, VecNd& w, MatMNd& v) {
    const int n = a.cols();
    if (w.size() != n) w.resize(n);
    if (v.rows() != n || v.cols() != n) v.resize(n, n);
    if (n == 0) return;
    VecNd rv1(n);
    const double anorm = bidiagonalise(a, w, rv1);
    accumulateRight(a, rv1, v);
    accumulateLeft(a, w);
    diagonalise(a, w, rv1, v, anorm);
}
