/*
 * Tests for svdcmp and for MatMNd products and storage. svdcmp works in place: u enters holding A
 * (rows x cols) and leaves as U, w receives cols singular values, and v receives the cols x cols
 * V, so that A = U diag(w) V^T. decompose copies A into u and captures stderr around the call,
 * which turns convergence messages into data the tests can compare. isSvdOf then checks
 * reconstruction, signs, orthonormality and an empty message log. The MatMNd tests cover
 * column-major layout, deep copies, refusal of mismatched products, and reuse of a large enough
 * destination array.
 */
#include "math/MatMNd.h"
#include "math/Svd.h"
#include "math/VecNd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// The exact line svdcmp prints to stderr for each value that fails to converge; the NaN test
// expects it twice.
const char* const noConvergence = "no convergence in 30 svdcmp iterations\n";

// Reads the list row by row into MatMNd's column-major storage. The list must hold rows * cols
// values, and this is not checked.
MatMNd matrix(int rows, int cols, std::initializer_list<double> rowMajor) {
    MatMNd m(rows, cols);
    auto it = rowMajor.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m(r, c) = *it++;
    return m;
}

// Draws entries uniformly from [-1, 1) and multiplies them by scale. Callers seed rng, so every
// run sees the same matrices.
MatMNd randomMatrix(int rows, int cols, std::mt19937& rng, double scale = 1.0) {
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    MatMNd m(rows, cols);
    for (int i = 0; i < m.count(); ++i) m[i] = element(rng) * scale;
    return m;
}

// Returns the largest absolute entry, or 0 for a zero or empty matrix.
double largestElement(const MatMNd& m) {
    double largest = 0.0;
    for (int i = 0; i < m.count(); ++i) largest = std::max(largest, std::fabs(m[i]));
    return largest;
}

struct Svd {
    MatMNd u;
    VecNd w;
    MatMNd v;
    std::string errors;
};

Svd decompose(const MatMNd& a) {
    // u starts as a copy of a because svdcmp overwrites it with U.
    Svd svd{a, VecNd(a.cols()), MatMNd(a.cols(), a.cols()), {}};
    // Capturing stderr lets isSvdOf fail on any convergence message instead of letting it scroll
    // past.
    testing::internal::CaptureStderr();
    svdcmp(svd.u, svd.w, svd.v);
    svd.errors = testing::internal::GetCapturedStderr();
    return svd;
}

// The columns of m listed are orthonormal.
::testing::AssertionResult orthonormalColumns(const MatMNd& m, const std::vector<int>& columns,
                                              double tol) {
    for (int i : columns)
        for (int j : columns) {
            double dot = 0.0;
            for (int r = 0; r < m.rows(); ++r) dot += m(r, i) * m(r, j);
            // The comparison is negated so that a NaN dot product fails instead of passing.
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= tol))
                return ::testing::AssertionFailure() << "columns " << i << " and " << j << ": " << dot;
        }
    return ::testing::AssertionSuccess();
}

std::vector<int> allColumns(const MatMNd& m) {
    std::vector<int> columns(m.cols());
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

// Reconstruction, non-negative values, orthogonal V, and orthonormal U columns wherever
// the singular value is not zero (a zero value leaves its column of U free).
::testing::AssertionResult isSvdOf(const MatMNd& a, const Svd& svd, double tol) {
    if (!svd.errors.empty()) return ::testing::AssertionFailure() << "messages: " << svd.errors;
    // The tolerance is relative to A's largest entry, so a scaled matrix gets a scaled bound. The
    // floor keeps the bound positive for a zero matrix.
    const double scale = std::max(largestElement(a), 1e-300);
    double largestW = 0.0;
    for (int k = 0; k < a.cols(); ++k) {
        // A NaN value fails here as well, since NaN >= 0 is false.
        if (!(svd.w[k] >= 0.0)) return ::testing::AssertionFailure() << "w[" << k << "] = " << svd.w[k];
        largestW = std::max(largestW, svd.w[k]);
    }
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.cols(); ++c) {
            double sum = 0.0;
            // A(r, c) = sum over k of U(r, k) * w[k] * V(c, k), which is U diag(w) V^T.
            for (int k = 0; k < a.cols(); ++k) sum += svd.u(r, k) * svd.w[k] * svd.v(c, k);
            if (!(std::fabs(sum - a(r, c)) <= tol * scale))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << sum
                                                     << " vs " << a(r, c);
        }
    auto v = orthonormalColumns(svd.v, allColumns(svd.v), tol);
    if (!v) return v << " of V";
    std::vector<int> nonzero;
    for (int k = 0; k < a.cols(); ++k)
        if (svd.w[k] > tol * largestW) nonzero.push_back(k);
    auto u = orthonormalColumns(svd.u, nonzero, tol);
    if (!u) return u << " of U";
    return ::testing::AssertionSuccess();
}

// Sorted ascending, so comparisons do not depend on the order svdcmp leaves the values in.
std::vector<double> sortedValues(const VecNd& w) {
    std::vector<double> values(w.data(), w.data() + w.size());
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

TEST(Svd, DiagonalMatrixKeepsItsValuesInColumnOrder) {
    const MatMNd a = matrix(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    const Svd svd = decompose(a);
    // The values stay in column order (1, 3, 2) and are not sorted.
    EXPECT_EQ(svd.w[0], 1);
    EXPECT_EQ(svd.w[1], 3);
    EXPECT_EQ(svd.w[2], 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // For this input U and V come out as the negative identity.
            EXPECT_EQ(svd.u(r, c), r == c ? -1.0 : 0.0);
            EXPECT_EQ(svd.v(r, c), r == c ? -1.0 : 0.0);
        }
    EXPECT_TRUE(isSvdOf(a, svd, 1e-15));
}

TEST(Svd, ZeroMatrixGivesZeroValuesAndIdentities) {
    MatMNd a(3, 3);
    a.fill(0.0);
    const Svd svd = decompose(a);
    EXPECT_EQ(svd.errors, "");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(svd.w[r], 0.0);
        for (int c = 0; c < 3; ++c) {
            // For the zero matrix, unlike the diagonal case above, U and V are the positive
            // identity.
            EXPECT_EQ(svd.u(r, c), r == c ? 1.0 : 0.0);
            EXPECT_EQ(svd.v(r, c), r == c ? 1.0 : 0.0);
        }
    }
}

TEST(Svd, ShapesFollowTheColumnCount) {
    const MatMNd a = matrix(4, 2, {1, 2, 3, 4, 5, 6, 7, 8.5});
    // w and v start with no shape.
    Svd svd{a, VecNd(), MatMNd(), {}};
    svdcmp(svd.u, svd.w, svd.v);  // w and v get their shapes when they lack them
    EXPECT_EQ(svd.u.rows(), 4);
    EXPECT_EQ(svd.u.cols(), 2);
    EXPECT_EQ(svd.w.size(), 2);
    EXPECT_EQ(svd.v.rows(), 2);
    EXPECT_EQ(svd.v.cols(), 2);
    EXPECT_TRUE(isSvdOf(a, svd, 1e-13));
}

TEST(Svd, RandomMatricesOfManyShapes) {
    std::mt19937 rng(42);
    // Wide shapes such as 1 x 4 have at least cols - rows zero values. This is why isSvdOf leaves
    // the U columns of zero values unchecked.
    const int shapes[][2] = {{1, 1}, {1, 4}, {4, 1}, {2, 5}, {3, 3}, {5, 3}, {8, 8}, {20, 13}, {13, 20}, {60, 60}};
    for (const auto& shape : shapes)
        for (int trial = 0; trial < 5; ++trial) {
            const MatMNd a = randomMatrix(shape[0], shape[1], rng);
            const Svd svd = decompose(a);
            EXPECT_TRUE(isSvdOf(a, svd, 1e-12)) << shape[0] << " x " << shape[1];
        }
}

TEST(Svd, TinyAndHugeScalesDecomposeLikeUnitOnes) {
    std::mt19937 rng(3);
    const MatMNd unit = randomMatrix(6, 4, rng);
    const Svd reference = decompose(unit);
    for (double scale : {1e-120, 1e-30, 1e30, 1e120}) {
        MatMNd a(unit);
        for (int i = 0; i < a.count(); ++i) a[i] *= scale;
        const Svd svd = decompose(a);
        EXPECT_TRUE(isSvdOf(a, svd, 1e-13)) << "scale " << scale;
        // Values must scale linearly with A: each w divided by the scale matches the unit
        // reference within 1e-13.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(svd.w[k] / scale, reference.w[k], 1e-13);
    }
}

TEST(Svd, RankDeficientMatricesGiveZeroValues) {
    std::mt19937 rng(11);
    for (int rank = 0; rank < 4; ++rank) {
        // 7 x 5 product of 7 x rank and rank x 5 factors.
        const MatMNd left = randomMatrix(7, std::max(rank, 1), rng);
        MatMNd right = randomMatrix(std::max(rank, 1), 5, rng);
        // A factor of width 0 cannot be built, so rank 0 uses width 1 with a zeroed right factor,
        // which gives a zero product.
        if (rank == 0) right.fill(0.0);
        MatMNd a;
        ASSERT_TRUE(a.setProduct(left, right));
        const Svd svd = decompose(a);
        EXPECT_TRUE(isSvdOf(a, svd, 1e-12)) << "rank " << rank;
        const std::vector<double> values = sortedValues(svd.w);
        // Sorted ascending, the first 5 - rank values must vanish. For rank 2, values[0..2] are
        // near 0 and values[3..4] exceed 1e-6.
        for (int k = 0; k < 5 - rank; ++k) EXPECT_NEAR(values[k], 0.0, 1e-14) << "rank " << rank;
        for (int k = 5 - rank; k < 5; ++k) EXPECT_GT(values[k], 1e-6) << "rank " << rank;
    }
}

TEST(Svd, NearlySingularMatrixKeepsItsSmallestValue) {
    // Two columns 1e-10 apart: the smallest singular value is of that order, not 0.
    const MatMNd a = matrix(3, 3, {1, 1 + 1e-10, 0, 2, 2, 1, 3, 3, -1});
    const Svd svd = decompose(a);
    EXPECT_TRUE(isSvdOf(a, svd, 1e-13));
    const std::vector<double> values = sortedValues(svd.w);
    EXPECT_GT(values[0], 1e-11);
    EXPECT_LT(values[0], 1e-10);
    EXPECT_GT(values[1], 0.1);
}

TEST(Svd, ColumnPermutationsPermuteTheValues) {
    const MatMNd a = matrix(4, 3, {4, -1, 0.5, 2, 3, 1, -2, 0, 7, 1, 1, 1});
    std::vector<int> order = {0, 1, 2};
    const std::vector<double> reference = sortedValues(decompose(a).w);
    // Runs all six column orders, starting from the identity order, and each must give the
    // reference values.
    do {
        MatMNd permuted(4, 3);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) permuted(r, c) = a(r, order[c]);
        const Svd svd = decompose(permuted);
        EXPECT_TRUE(isSvdOf(permuted, svd, 1e-13));
        const std::vector<double> values = sortedValues(svd.w);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[k], reference[k], 1e-13);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Svd, UnconvergedValuesAreReportedAndTheDecompositionEnds) {
    // A NaN entry keeps the iteration from converging.
    MatMNd a = matrix(3, 3, {1, 2, 3, 4, NAN, 6, 7, 8, 9});
    const Svd svd = decompose(a);
    // Each of the two last values runs out of sweeps; the first needs none.
    EXPECT_EQ(svd.errors, std::string(noConvergence) + noConvergence);
}

TEST(MatMNd, ProductOfIncompatibleSizesIsRefused) {
    const MatMNd left = matrix(2, 3, {1, 2, 3, 4, 5, 6});
    MatMNd destination = matrix(1, 2, {7, 8});
    testing::internal::CaptureStderr();
    // A 2 x 3 times 2 x 3 product has mismatched inner sizes. The call returns false, prints the
    // error, and leaves the destination's shape and entries as they were.
    EXPECT_FALSE(destination.setProduct(left, left));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: incompatible size.\n");
    EXPECT_EQ(destination.rows(), 1);
    EXPECT_EQ(destination.cols(), 2);
    EXPECT_EQ(destination(0, 0), 7);
    EXPECT_EQ(destination(0, 1), 8);
}

TEST(MatMNd, ProductReusesALargeEnoughArray) {
    const MatMNd left = matrix(2, 3, {1, 2, 3, 4, 5, 6});
    const MatMNd right = matrix(3, 4, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
    // The 100-element array is large enough for the 2 x 4 product, so its pointer is kept.
    MatMNd destination(10, 10);
    const double* array = destination.data();
    ASSERT_TRUE(destination.setProduct(left, right));
    EXPECT_EQ(destination.data(), array);
    ASSERT_EQ(destination.rows(), 2);
    ASSERT_EQ(destination.cols(), 4);
    // As a worked case, row 0 (1, 2, 3) times column 3 (1, 1, 1) gives 6.
    const double expected[2][4] = {{1, 2, 3, 6}, {4, 5, 6, 15}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(destination(r, c), expected[r][c]);
}

TEST(MatMNd, ProductIntoAnOperandReadsItBeforeOverwriting) {
    MatMNd a = matrix(2, 2, {1, 2, 3, 4});
    const MatMNd wide = matrix(2, 3, {1, 0, 1, 0, 1, 1});
    // a is both the destination and the left operand. Row 1 (3, 4) times column 2 (1, 1) must give
    // 7, which needs a's old values.
    ASSERT_TRUE(a.setProduct(a, wide));
    const double expected[2][3] = {{1, 2, 3}, {3, 4, 7}};
    ASSERT_EQ(a.cols(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(a(r, c), expected[r][c]);
}

TEST(MatMNd, StorageIsColumnMajorAndCopiesAreDeep) {
    MatMNd a = matrix(2, 3, {1, 2, 3, 4, 5, 6});
    // Column-major: the index is r + rows * c, so a[1] is (1, 0) and a[2] is (0, 1).
    EXPECT_EQ(a[1], 4);  // (1, 0)
    EXPECT_EQ(a[2], 2);  // (0, 1)
    MatMNd copy(a);
    copy(0, 0) = 9;
    EXPECT_EQ(a(0, 0), 1);
    copy = a;
    EXPECT_EQ(copy(0, 0), 1);
    EXPECT_NE(copy.data(), a.data());
    // Transposing swaps the shape, so the old (1, 2) = 6 becomes (2, 1).
    a.transpose();
    EXPECT_EQ(a.rows(), 3);
    EXPECT_EQ(a.cols(), 2);
    EXPECT_EQ(a(2, 1), 6);
    EXPECT_EQ(a(1, 0), 2);
    const MatMNd empty;
    EXPECT_EQ(empty.rows(), 0);
    EXPECT_EQ(empty.data(), nullptr);
}
