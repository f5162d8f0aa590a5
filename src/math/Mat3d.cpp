#include "math/Mat3d.h"

#include "math/DeterministicMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Below this the characteristic cubic is taken to have a repeated root.
const double repeatedRootDiscriminant = 1e-6;
// A symmetric matrix has three real eigenvalues, so its discriminant is never truly positive;
// rounding makes it so by up to a few hundred ulps of scale^6. Within this fraction of
// scale^6 it is a repeated root, whatever the matrix's magnitude.
const double symmetricDiscriminantFraction = 1e-10;
// Relative asymmetry up to which the input counts as symmetric.
const double symmetryTolerance = 1e-12;
// A cofactor below this fraction of the squared scale of M - lambda I counts as zero.
const double cofactorFraction = 1e-12;
// The closed form's residual grows as the rounding over the square of the closest roots'
// relative gap (a double root of the cubic keeps half the digits): roots closer than this
// fraction of the largest one are refined, which keeps every residual near 1e-13 of the scale.
const double closeRootFraction = 0.1;
// Off-diagonal elements below this fraction of the scale are rounding: the refinement stops.
const double settledFraction = 1e-15;
// Each sweep about squares the off-diagonal part: from the closed form's half digits two
// usually suffice; a start farther off, with a tight cluster, takes up to four.
const int maxRefiningSweeps = 4;
const double twoPi = 6.283185307179586;
const double fourPi = 12.566370614359172;

double largestMagnitude(const double* m, int count) {
    double largest = 0.0;
    for (int i = 0; i < count; ++i) largest = std::max(largest, std::fabs(m[i]));
    return largest;
}

bool isSymmetric(const Mat3d& m, double scale) {
    const double tolerance = symmetryTolerance * scale;
    return std::fabs(m(0, 1) - m(1, 0)) <= tolerance && std::fabs(m(0, 2) - m(2, 0)) <= tolerance
        && std::fabs(m(1, 2) - m(2, 1)) <= tolerance;
}

double realCubeRoot(double x) {
    return x > 0.0 ? DeterministicMath::pow(x, 1.0 / 3.0) : -DeterministicMath::pow(-x, 1.0 / 3.0);
}

// The unit axis along the smallest component of u: the one farthest from parallel to it.
int leastAlignedAxis(const Vec3d& u) {
    const double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    if (ax < ay && ax < az) return 0;
    if (az <= ay) return 2;
    return 1;
}

// The part of that axis orthogonal to u, not normalised.
Vec3d axisOrthogonalTo(const Vec3d& u) {
    const int axis = leastAlignedAxis(u);
    Vec3d e;
    e[axis] = 1.0;
    return e - u * (u[axis] / u.length2());
}

// Replaces w when it is within about 84 degrees of parallel to u, so that u x w is a usable
// third direction.
void makeIndependent(const Vec3d& u, Vec3d& w) {
    const double d = u.dot(w);
    if (d * d > 0.01 * u.length2() * w.length2()) w = axisOrthogonalTo(u);
}

// Orders the values decreasingly, the vectors moving with them.
void sortDecreasing(Vec3d& values, Vec3d vectors[3]) {
    const double l0 = values[0], l1 = values[1], l2 = values[2];
    int order[3];
    if (l1 < l0) {
        if (l2 < l0) {
            if (l2 <= l1) order[0] = 0, order[1] = 1, order[2] = 2;
            else order[0] = 0, order[1] = 2, order[2] = 1;
        } else {
            order[0] = 2, order[1] = 0, order[2] = 1;
        }
    } else {
        if (l2 < l1) {
            if (l0 < l2) order[0] = 1, order[1] = 2, order[2] = 0;
            else order[0] = 1, order[1] = 0, order[2] = 2;
        } else {
            order[0] = 2, order[1] = 1, order[2] = 0;
        }
    }
    const Vec3d oldValues = values;
    const Vec3d oldVectors[3] = {vectors[0], vectors[1], vectors[2]};
    for (int k = 0; k < 3; ++k) {
        values[k] = oldValues[order[k]];
        vectors[k] = oldVectors[order[k]];
    }
}

bool hasCloseRoots(const Vec3d& values) {
    const double largest = std::max({std::fabs(values[0]), std::fabs(values[1]), std::fabs(values[2])});
    const double closeGap = closeRootFraction * largest;
    return std::fabs(values[0] - values[1]) <= closeGap || std::fabs(values[0] - values[2]) <= closeGap
        || std::fabs(values[1] - values[2]) <= closeGap;
}

// The closed form's directions made an orthonormal frame, vectors[2] keeping its side.
void orthonormalise(Vec3d vectors[3]) {
    vectors[0].normalize();
    vectors[1] -= vectors[0] * vectors[0].dot(vectors[1]);
    vectors[1].normalize();
    vectors[2] = vectors[0].cross(vectors[1]);
}

// The Jacobi rotation in the plane of frame directions p and q that zeroes B(p, q), applied to
// the symmetric B = Q^T M Q and to the frame Q. The tangent is the smaller root, so the
// rotation is at most 45 degrees and exact for roots however close.
void jacobiRotate(double B[3][3], Vec3d frame[3], int p, int q) {
    const double bpq = B[p][q];
    if (bpq == 0.0) return;
    const double theta = (B[q][q] - B[p][p]) / (2.0 * bpq);
    const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
    B[p][p] -= t * bpq;
    B[q][q] += t * bpq;
    B[p][q] = B[q][p] = 0.0;
    const int k = 3 - p - q;
    const double bkp = B[k][p], bkq = B[k][q];
    B[k][p] = B[p][k] = c * bkp - sn * bkq;
    B[k][q] = B[q][k] = sn * bkp + c * bkq;
    const Vec3d fp = frame[p], fq = frame[q];
    frame[p] = fp * c - fq * sn;
    frame[q] = fp * sn + fq * c;
}

// Takes the closed form's pairs as a nearly diagonalising frame and finishes the
// diagonalisation with Jacobi sweeps, which keep full precision where roots nearly coincide.
void refineCloseRoots(const Mat3d& M, double scale, Vec3d& values, Vec3d vectors[3]) {
    orthonormalise(vectors);
    const Vec3d images[3] = {M * vectors[0], M * vectors[1], M * vectors[2]};
    double B[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) B[i][j] = B[j][i] = vectors[i].dot(images[j]);
    const double settled = settledFraction * scale;
    for (int sweep = 0; sweep < maxRefiningSweeps; ++sweep) {
        if (std::max({std::fabs(B[0][1]), std::fabs(B[0][2]), std::fabs(B[1][2])}) <= settled) break;
        jacobiRotate(B, vectors, 0, 1);
        jacobiRotate(B, vectors, 0, 2);
        jacobiRotate(B, vectors, 1, 2);
    }
    values = Vec3d(B[0][0], B[1][1], B[2][2]);
}

// The roots of the characteristic cubic and their null directions, unsorted; the scale is that
// of M's elements.
void closedFormPairs(const Mat3d& M, double scale, Vec3d& values, Vec3d vectors[3]) {
    // Characteristic cubic x^3 + a x^2 + b x + c and its depressed form.
    const double a = -(M(0, 0) + M(1, 1) + M(2, 2));
    const double b = M(0, 0) * M(1, 1) + M(0, 0) * M(2, 2) + M(1, 1) * M(2, 2) - M(0, 1) * M(1, 0)
                   - M(0, 2) * M(2, 0) - M(1, 2) * M(2, 1);
    const double c = -M.determinant();
    const double s = a / 3.0;
    const double P = (b - s * a) / 3.0;
    const double R = (s * b - c - a * a * a / 13.5) / 2.0;
    const double D = R * R + P * P * P;

    const double scale3 = scale * scale * scale;
    const bool repeatedRoot =
        D >= 0.0 && (D <= repeatedRootDiscriminant
                     || (isSymmetric(M, scale) && D <= symmetricDiscriminantFraction * scale3 * scale3));

    if (repeatedRoot) {
        if (3.0 * s * s == b && s * s * s == c) {
            values = Vec3d(-s, -s, -s);
            vectors[0] = Vec3d(1, 0, 0);
            vectors[1] = Vec3d(0, 1, 0);
            vectors[2] = Vec3d(0, 0, 1);
            return;
        }
        const double r2 = s * s - b / 3.0;
        const double r = r2 < 0.0 ? 0.0 : std::sqrt(r2);
        double single = 2.0 * r - s, twice = -r - s;
        const double otherSingle = -2.0 * r - s, otherTwice = r - s;
        if (!(std::fabs(single * twice * twice + c)
              <= std::fabs(otherSingle * otherTwice * otherTwice + c))) {
            single = otherSingle;
            twice = otherTwice;
        }
        values = Vec3d(single, twice, twice);
        vectors[0] = M.eigenvector(single);
        vectors[1] = M.eigenvector(twice);
        makeIndependent(vectors[0], vectors[1]);
        vectors[2] = vectors[0].cross(vectors[1]);
    } else if (D > 0.0) {
        // One real root: only a matrix that is not symmetric gets here.
        const double root = std::sqrt(D);
        const double lambda = realCubeRoot(R + root) + realCubeRoot(R - root) - s;
        values = Vec3d(lambda, 0.0, 0.0);
        vectors[0] = M.eigenvector(lambda);
        vectors[1] = axisOrthogonalTo(vectors[0]);
        vectors[1].normalize();
        vectors[2] = vectors[1].cross(vectors[0]);
    } else {
        const double r = std::sqrt(-P);
        const double t = std::clamp(R / (r * r * r), -1.0, 1.0);
        const double phi = DeterministicMath::acos(t);
        values = Vec3d(2.0 * r * DeterministicMath::cos(phi / 3.0) - s,
                       2.0 * r * DeterministicMath::cos((phi + twoPi) / 3.0) - s,
                       2.0 * r * DeterministicMath::cos((phi + fourPi) / 3.0) - s);
        vectors[0] = M.eigenvector(values[0]);
        vectors[1] = M.eigenvector(values[1]);
        makeIndependent(vectors[0], vectors[1]);
        vectors[2] = vectors[0].cross(vectors[1]);
    }
}

}  // namespace

int Mat3d::eigen(Vec3d& values, Vec3d vectors[3]) const {
    const double scale = largestMagnitude(m, 9);
    closedFormPairs(*this, scale, values, vectors);
    if (std::isfinite(scale) && isSymmetric(*this, scale) && hasCloseRoots(values))
        refineCloseRoots(*this, scale, values, vectors);
    // Three equal roots keep the axes in their order.
    if (!(values[0] == values[1] && values[1] == values[2])) sortDecreasing(values, vectors);
    return 3;
}

Vec3d Mat3d::eigenvector(double lambda) const {
    const Mat3d A = *this - identity() * lambda;
    // Row q of the cofactor matrix is the cross product of rows q + 1 and q + 2 of A: for
    // A of rank 2 every nonzero row of it spans the null direction.
    double K[9];
    int best = 0;
    for (int q = 0; q < 3; ++q)
        for (int r = 0; r < 3; ++r) {
            const int q1 = (q + 1) % 3, q2 = (q + 2) % 3, r1 = (r + 1) % 3, r2 = (r + 2) % 3;
            K[3 * q + r] = A(q1, r1) * A(q2, r2) - A(q1, r2) * A(q2, r1);
            if (std::fabs(K[3 * q + r]) > std::fabs(K[best])) best = 3 * q + r;
        }

    // The zero test is relative to A's own magnitude, so that tiny and huge matrices
    // decompose alike.
    const double scale = largestMagnitude(A.m, 9);
    if (std::fabs(K[best]) > cofactorFraction * scale * scale) {
        const int q = best / 3;
        const double k = K[best];
        Vec3d x(K[3 * q] / k, K[3 * q + 1] / k, K[3 * q + 2] / k);
        x[best % 3] = 1.0;
        return x;
    }

    // Rank 1 or 0: any direction orthogonal to the rows will do. Take the largest row, so
    // that a row holding only rounding noise does not decide.
    int row = -1;
    double rowMagnitude = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double magnitude = std::max({std::fabs(A(i, 0)), std::fabs(A(i, 1)), std::fabs(A(i, 2))});
        if (magnitude > rowMagnitude) {
            row = i;
            rowMagnitude = magnitude;
        }
    }
    if (row < 0) return Vec3d(1.0, 0.0, 0.0);
    const double alpha = A(row, 0), beta = A(row, 1), gamma = A(row, 2);
    if (alpha != 0.0 && beta != 0.0 && gamma != 0.0) return Vec3d(-(beta + gamma) / alpha, 1.0, 1.0);
    return Vec3d(alpha == 0.0 ? 1.0 : 0.0, beta == 0.0 ? 1.0 : 0.0, gamma == 0.0 ? 1.0 : 0.0);
}
