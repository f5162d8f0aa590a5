#pragma once

#include "math/Vec3d.h"

#include <vector>

// The weighted least-squares fit of a closed curve's samples by a constant and harmonics 1 .. H:
// x(theta) = mean + 2 sum over k of (cosine_k cos(k theta) + sine_k sin(k theta)), the samples
// at the angles given. Plain weighted sums of x cos(k theta) measure the same coefficients only
// while the basis is orthogonal over the samples (equal angles and weights); at uneven angles
// each sum also picks up the other harmonics, the largest first, and a curve resampled from such
// sums drifts further from its samples with every fit. Solving the normal equations measures
// each harmonic apart from the others at any angles, and reproduces a curve of harmonics up to H
// exactly. Where the angles do not tell some combination of harmonics apart (samples at one
// angle, or at fewer angles than unknowns), the samples say nothing of it: the fit leaves it out
// (the pseudo-inverse, the smallest curve among the best fits) rather than give it the size of
// the rounding's inverse. Working space is kept from fit to fit.
class HarmonicFit {
public:
    // Fits values[i] at angles[i] with weights[i] (positive, any scale). H at most
    // (samples - 1) / 2: the samples must outnumber the unknowns. False when they do not, or the
    // values, weights or angles are not finite: the coefficients are then not set.
    bool fit(const std::vector<double>& angles, const std::vector<double>& weights, const std::vector<Vec3d>& values,
             int harmonics);
    const Vec3d& mean() const { return coefficients_[0]; }
    // Harmonic k = 1 .. H.
    const Vec3d& cosine(int k) const { return coefficients_[2 * k - 1]; }
    const Vec3d& sine(int k) const { return coefficients_[2 * k]; }
    // How many combinations of harmonics the last fit left out as the angles do not tell them
    // apart (0 where they tell every harmonic apart).
    int leftOut() const { return leftOut_; }

private:
    void weightedSums(const std::vector<double>& angles, const std::vector<double>& weights,
                      const std::vector<Vec3d>& values, int harmonics);
    void normalEquations(int harmonics);
    bool solveByCholesky();
    bool solveByPseudoInverse();
    void diagonalise();

    int unknowns_ = 0;
    int leftOut_ = 0;
    // Sums over the samples of w cos(f theta) and w sin(f theta), f = 0 .. 2H.
    std::vector<double> cosSums_, sinSums_;
    // The normal equations, row by row; their eigenvectors, column by column.
    std::vector<double> gram_, eigenvectors_;
    std::vector<Vec3d> rightSide_, coefficients_;
};
