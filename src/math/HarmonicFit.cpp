#include "math/HarmonicFit.h"

#include "math/DeterministicMath.h"

#include <algorithm>
#include <cmath>

namespace {

// A pivot of the normal equations below this fraction of their diagonal, or an eigenvalue below
// this fraction of the largest, is rounding: the angles leave two combinations of harmonics
// indistinguishable.
constexpr double Indistinct = 1e-12;
// The scale of harmonic k's cosine and sine against the constant in the normal equations
// (2 cos(k theta) has a mean square of 2): sqrt 2.
constexpr double HarmonicScale = 1.4142135623730951;
// Sweeps of the eigen-decomposition: it converges quadratically, in well under ten.
constexpr int MaxSweeps = 50;
// The off-diagonal mass, against the diagonal's, at which the decomposition stands: far below
// what the doubles resolve.
constexpr double OffDiagonalRest = 1e-32;

bool allFinite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

bool HarmonicFit::fit(const std::vector<double>& angles, const std::vector<double>& weights,
                      const std::vector<Vec3d>& values, int harmonics) {
    const int n = int(angles.size());
    if (harmonics < 0 || 2 * harmonics + 1 > n) return false;
    unknowns_ = 2 * harmonics + 1;
    leftOut_ = 0;
    weightedSums(angles, weights, values, harmonics);
    normalEquations(harmonics);
    if (!allFinite(gram_)) return false;
    if (!solveByCholesky()) {
        // The factorisation stopped half way through the normal equations (made again); the
        // right-hand sides stand.
        rightSide_ = coefficients_;
        normalEquations(harmonics);
        if (!solveByPseudoInverse()) return false;
    }
    for (const Vec3d& c : coefficients_)
        if (!c.isFinite()) return false;
    return true;
}

// The right-hand sides (the sums the plain fit would stop at, times 2) and the sums the normal
// equations are made of: each product of two harmonics is a harmonic of their sum or difference.
void HarmonicFit::weightedSums(const std::vector<double>& angles, const std::vector<double>& weights,
                               const std::vector<Vec3d>& values, int harmonics) {
    const int n = int(angles.size());
    cosSums_.assign(2 * harmonics + 1, 0.0);
    sinSums_.assign(2 * harmonics + 1, 0.0);
    coefficients_.assign(unknowns_, Vec3d());
    for (int i = 0; i < n; ++i) {
        const double w = weights[i];
        cosSums_[0] += w;
        coefficients_[0] += values[i] * w;
        // The multiples of the angle by turning on by the angle itself: one sine and cosine a
        // sample, at a rounding error that grows only linearly with the multiple.
        const DeterministicMath::SineCosine step = DeterministicMath::sinCos(angles[i]);
        DeterministicMath::SineCosine turn = step;
        for (int f = 1; f <= 2 * harmonics; ++f) {
            cosSums_[f] += w * turn.cos;
            sinSums_[f] += w * turn.sin;
            if (f <= harmonics) {
                coefficients_[2 * f - 1] += values[i] * (2.0 * w * turn.cos);
                coefficients_[2 * f] += values[i] * (2.0 * w * turn.sin);
            }
            turn = {turn.sin * step.cos + turn.cos * step.sin, turn.cos * step.cos - turn.sin * step.sin};
        }
    }
}

// The Gram matrix of the basis 1, 2 cos(k theta), 2 sin(k theta) under the weights.
void HarmonicFit::normalEquations(int harmonics) {
    const int m = unknowns_;
    gram_.assign(std::size_t(m) * m, 0.0);
    auto at = [this, m](int row, int col) -> double& { return gram_[std::size_t(row) * m + col]; };
    // sin((-f) theta) = -sin(f theta).
    auto sinSum = [this](int f) { return f < 0 ? -sinSums_[-f] : sinSums_[f]; };
    at(0, 0) = cosSums_[0];
    for (int k = 1; k <= harmonics; ++k) {
        at(0, 2 * k - 1) = at(2 * k - 1, 0) = 2.0 * cosSums_[k];
        at(0, 2 * k) = at(2 * k, 0) = 2.0 * sinSums_[k];
        for (int j = 1; j <= harmonics; ++j) {
            const double difference = cosSums_[std::abs(j - k)], sum = cosSums_[j + k];
            at(2 * j - 1, 2 * k - 1) = 2.0 * (difference + sum);
            at(2 * j, 2 * k) = 2.0 * (difference - sum);
            // 4 cos(j t) sin(k t) = 2 (sin((k + j) t) + sin((k - j) t)).
            at(2 * j - 1, 2 * k) = at(2 * k, 2 * j - 1) = 2.0 * (sinSum(k + j) + sinSum(k - j));
        }
    }
}

// Cholesky factorisation of the Gram matrix in place, then the two triangular solves for the
// three coordinates at once; false, the right-hand sides untouched, where a pivot is rounding.
bool HarmonicFit::solveByCholesky() {
    const int m = unknowns_;
    auto at = [this, m](int row, int col) -> double& { return gram_[std::size_t(row) * m + col]; };
    for (int j = 0; j < m; ++j) {
        const double diagonal = at(j, j);
        double pivot = diagonal;
        for (int k = 0; k < j; ++k) pivot -= at(j, k) * at(j, k);
        if (!(pivot > Indistinct * diagonal)) return false;
        const double root = std::sqrt(pivot);
        at(j, j) = root;
        for (int i = j + 1; i < m; ++i) {
            double entry = at(i, j);
            for (int k = 0; k < j; ++k) entry -= at(i, k) * at(j, k);
            at(i, j) = entry / root;
        }
    }
    std::vector<Vec3d>& x = coefficients_;
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < i; ++k) x[i] -= x[k] * at(i, k);
        x[i] = x[i] / at(i, i);
    }
    for (int i = m - 1; i >= 0; --i) {
        for (int k = i + 1; k < m; ++k) x[i] -= x[k] * at(k, i);
        x[i] = x[i] / at(i, i);
    }
    return true;
}

// The least squares' smallest solution: along each eigenvector of the normal equations the
// right-hand side's share divided by its eigenvalue, nothing along those the angles do not tell
// apart. In the basis 1, sqrt 2 cos(k theta), sqrt 2 sin(k theta) the size of the coefficients
// is the curve's mean square, so the solution left is the curve nearest its mean.
bool HarmonicFit::solveByPseudoInverse() {
    const int m = unknowns_;
    auto scale = [](int j) { return j == 0 ? 1.0 : HarmonicScale; };
    for (int row = 0; row < m; ++row)
        for (int col = 0; col < m; ++col) gram_[std::size_t(row) * m + col] /= scale(row) * scale(col);
    diagonalise();
    double largest = 0.0;
    for (int j = 0; j < m; ++j) largest = std::max(largest, gram_[std::size_t(j) * m + j]);
    if (!(largest > 0.0)) return false;
    coefficients_.assign(m, Vec3d());
    for (int j = 0; j < m; ++j) {
        const double eigenvalue = gram_[std::size_t(j) * m + j];
        if (!(eigenvalue > Indistinct * largest)) {
            ++leftOut_;
            continue;
        }
        Vec3d share;
        for (int row = 0; row < m; ++row)
            share += rightSide_[row] * (eigenvectors_[std::size_t(row) * m + j] / scale(row));
        share = share / eigenvalue;
        for (int row = 0; row < m; ++row)
            coefficients_[row] += share * (eigenvectors_[std::size_t(row) * m + j] / scale(row));
    }
    return true;
}

// Cyclic Jacobi rotations: the Gram matrix becomes its eigenvalues on the diagonal, and the
// product of the rotations its eigenvectors, one a column. Accurate for the small eigenvalues
// too, which decide what is left out.
void HarmonicFit::diagonalise() {
    const int m = unknowns_;
    std::vector<double>& a = gram_;
    std::vector<double>& v = eigenvectors_;
    v.assign(std::size_t(m) * m, 0.0);
    for (int j = 0; j < m; ++j) v[std::size_t(j) * m + j] = 1.0;
    auto at = [m](std::vector<double>& matrix, int row, int col) -> double& {
        return matrix[std::size_t(row) * m + col];
    };
    for (int sweep = 0; sweep < MaxSweeps; ++sweep) {
        double off = 0.0, diagonal = 0.0;
        for (int p = 0; p < m; ++p) {
            diagonal += at(a, p, p) * at(a, p, p);
            for (int q = p + 1; q < m; ++q) off += at(a, p, q) * at(a, p, q);
        }
        if (!(off > OffDiagonalRest * diagonal)) return;
        for (int p = 0; p < m; ++p)
            for (int q = p + 1; q < m; ++q) {
                const double apq = at(a, p, q);
                if (apq == 0.0) continue;
                // The tangent of the turn that clears a(p, q): the smaller root of
                // t^2 + 2 theta t - 1 = 0, theta = (a(q, q) - a(p, p)) / (2 a(p, q)).
                const double theta = 0.5 * (at(a, q, q) - at(a, p, p)) / apq;
                double t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                if (theta < 0.0) t = -t;
                // theta so large that its square overflows: t is 1 / (2 theta) to the doubles.
                if (!std::isfinite(theta * theta)) t = 0.5 / theta;
                const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c, tau = s / (1.0 + c);
                at(a, p, p) -= t * apq;
                at(a, q, q) += t * apq;
                at(a, p, q) = at(a, q, p) = 0.0;
                for (int r = 0; r < m; ++r) {
                    if (r == p || r == q) continue;
                    const double arp = at(a, r, p), arq = at(a, r, q);
                    at(a, r, p) = at(a, p, r) = arp - s * (arq + tau * arp);
                    at(a, r, q) = at(a, q, r) = arq + s * (arp - tau * arq);
                }
                for (int r = 0; r < m; ++r) {
                    const double vrp = at(v, r, p), vrq = at(v, r, q);
                    at(v, r, p) = vrp - s * (vrq + tau * vrp);
                    at(v, r, q) = vrq + s * (vrp - tau * vrq);
                }
            }
    }
}
