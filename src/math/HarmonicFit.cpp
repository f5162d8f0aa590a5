#include "math/HarmonicFit.h"

#include "math/DeterministicMath.h"

#include <cmath>

namespace {

// A pivot of the normal equations below this fraction of their diagonal is rounding: the angles
// leave two harmonics indistinguishable.
constexpr double SingularPivot = 1e-12;

}  // namespace

bool HarmonicFit::fit(const std::vector<double>& angles, const std::vector<double>& weights,
                      const std::vector<Vec3d>& values, int harmonics) {
    const int n = int(angles.size());
    if (harmonics < 0 || 2 * harmonics + 1 > n) return false;
    unknowns_ = 2 * harmonics + 1;
    weightedSums(angles, weights, values, harmonics);
    normalEquations(harmonics);
    return solve();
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
// three coordinates at once.
bool HarmonicFit::solve() {
    const int m = unknowns_;
    auto at = [this, m](int row, int col) -> double& { return gram_[std::size_t(row) * m + col]; };
    for (int j = 0; j < m; ++j) {
        const double diagonal = at(j, j);
        double pivot = diagonal;
        for (int k = 0; k < j; ++k) pivot -= at(j, k) * at(j, k);
        if (!(pivot > SingularPivot * diagonal)) return false;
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
    for (const Vec3d& c : x)
        if (!c.isFinite()) return false;
    return true;
}
