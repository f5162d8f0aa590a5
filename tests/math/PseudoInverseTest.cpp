/*
 * Tests pseudoInverse on MatMNd. Rank-deficient matrices are checked against the Moore-Penrose
 * conditions, using products built by the small helpers below. An invertible matrix is checked
 * against its known inverse. Zero, empty and non-finite inputs must give an all-zero result of the
 * transposed shape. The helpers build matrices from row-major lists, multiply, transpose and
 * compare element by element within an absolute tolerance.
 */
#include "math/MatMNd.h"
#include "math/PseudoInverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Fills row by row from the list; the iterator is never checked against the list's end, so the
// list must hold rows * cols values.
MatMNd rowMajor(int rows, int cols, std::initializer_list<double> values) {
    MatMNd m(rows, cols);
    auto it = values.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m(r, c) = *it++;
    return m;
}

// The shape of the product comes from setProduct, not from the default-constructed matrix.
MatMNd product(const MatMNd& a, const MatMNd& b) {
    MatMNd p;
    p.setProduct(a, b);
    return p;
}

// m arrives as a copy, so transposing it leaves the caller's matrix as it was.
MatMNd transposed(MatMNd m) {
    m.transpose();
    return m;
}

::testing::AssertionResult near(const MatMNd& actual, const MatMNd& expected, double tol) {
    // The shapes are compared first, so the element loop never reads past the edge of the smaller
    // matrix.
    if (actual.rows() != expected.rows() || actual.cols() != expected.cols())
        return ::testing::AssertionFailure() << "shape " << actual.rows() << " x " << actual.cols()
                                             << ", expected " << expected.rows() << " x " << expected.cols();
    // The negated "<= tol" makes a NaN entry fail.
    for (int r = 0; r < actual.rows(); ++r)
        for (int c = 0; c < actual.cols(); ++c)
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= tol))
                return ::testing::AssertionFailure() << "(" << r << ", " << c << ") is " << actual(r, c)
                                                     << ", expected " << expected(r, c);
    return ::testing::AssertionSuccess();
}

// The four Moore-Penrose conditions, which define the pseudo-inverse uniquely.
TEST(PseudoInverse, MeetsTheFourConditionsOnRankDeficientMatrices) {
    // In the rank-1 case, rows 2 and 3 are -2 and 0.5 times row 1. In the square case, row 3 is 2
    // * row 2 - row 1.
    const MatMNd cases[] = {
        rowMajor(4, 3, {1, 2, 3, 2, 4, 6, 1, 0, 1, 0, 2, 2}),           // rank 2: column 3 = column 1 + column 2
        rowMajor(3, 5, {1, -1, 2, 0, 3, -2, 2, -4, 0, -6, 0.5, -0.5, 1, 0, 1.5}),  // rank 1
        rowMajor(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),                     // rank 2, square
        rowMajor(2, 2, {1, 0, 0, 1e-300}),                              // a direction far below round-off
    };
    for (const MatMNd& a : cases) {
        MatMNd p;
        pseudoInverse(a, p);
        ASSERT_EQ(p.rows(), a.cols());
        ASSERT_EQ(p.cols(), a.rows());
        // Every entry must be finite before the four conditions are compared.
        for (int i = 0; i < p.count(); ++i) ASSERT_TRUE(std::isfinite(p[i]));
        const MatMNd ap = product(a, p);
        const MatMNd pa = product(p, a);
        // All four checks use an absolute tolerance of 1e-12 on each element.
        EXPECT_TRUE(near(product(ap, a), a, 1e-12)) << a.rows() << " x " << a.cols() << ": A P A = A";
        EXPECT_TRUE(near(product(pa, p), p, 1e-12)) << a.rows() << " x " << a.cols() << ": P A P = P";
        // A P and P A must be symmetric; each is compared with its own transpose.
        EXPECT_TRUE(near(transposed(ap), ap, 1e-12)) << a.rows() << " x " << a.cols() << ": A P symmetric";
        EXPECT_TRUE(near(transposed(pa), pa, 1e-12)) << a.rows() << " x " << a.cols() << ": P A symmetric";
    }
}

TEST(PseudoInverse, OfAnInvertibleMatrixIsItsInverse) {
    const MatMNd a = rowMajor(2, 2, {4, 7, 2, 6});
    MatMNd p;
    pseudoInverse(a, p);
    // det = 4*6 - 7*2 = 10, so the inverse is [[6, -7], [-2, 4]] / 10 = [[0.6, -0.7], [-0.2,
    // 0.4]].
    EXPECT_TRUE(near(p, rowMajor(2, 2, {0.6, -0.7, -0.2, 0.4}), 1e-14));
}

// Nothing to invert gives zero, of the transposed shape, rather than 1 / 0 or NaN.
TEST(PseudoInverse, ZeroEmptyAndNonFiniteMatricesGiveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The cases are an all-zero 3x2, a NaN entry, an infinite entry, and a 0x4 matrix whose result
    // must be 4x0.
    const MatMNd cases[] = {rowMajor(3, 2, {0, 0, 0, 0, 0, 0}), rowMajor(2, 2, {1, nan, 0, 1}),
                            rowMajor(2, 3, {1, 0, 0, 0, inf, 0}), MatMNd(0, 4)};
    for (const MatMNd& a : cases) {
        MatMNd p;
        pseudoInverse(a, p);
        EXPECT_EQ(p.rows(), a.cols());
        EXPECT_EQ(p.cols(), a.rows());
        // For the empty case this loop runs zero times, so only the shape checks apply.
        for (int i = 0; i < p.count(); ++i) EXPECT_EQ(p[i], 0.0);
    }
}

}  // namespace
