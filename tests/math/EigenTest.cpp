#include "math/Mat3d.h"
#include "math/Vec3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct Decomposition {
    Vec3d values;
    Vec3d vectors[3];
};

Decomposition decompose(const Mat3d& m) {
    Decomposition d;
    EXPECT_EQ(m.eigen(d.values, d.vectors), 3);
    return d;
}

double largestElement(const Mat3d& m) {
    double largest = 0.0;
    for (double e : m.m) largest = std::max(largest, std::fabs(e));
    return largest;
}

// |M v - lambda v| measured against |M| |v|, so that the bound holds at every scale.
::testing::AssertionResult isEigenPair(const Mat3d& m, double lambda, const Vec3d& v, double tol) {
    const double length = v.length();
    if (!(length > 0.0)) return ::testing::AssertionFailure() << "zero eigenvector";
    const double residual = (m * v - v * lambda).length() / (largestElement(m) * length);
    if (residual <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lambda " << lambda << ", v (" << v.x << ", " << v.y
                                         << ", " << v.z << "): relative residual " << residual;
}

::testing::AssertionResult isValidDecomposition(const Mat3d& m, const Decomposition& d, double tol) {
    if (!(d.values[0] >= d.values[1] && d.values[1] >= d.values[2]))
        return ::testing::AssertionFailure() << "not decreasing: " << d.values[0] << ", "
                                             << d.values[1] << ", " << d.values[2];
    for (int k = 0; k < 3; ++k) {
        auto pair = isEigenPair(m, d.values[k], d.vectors[k], tol);
        if (!pair) return pair << " (pair " << k << ")";
    }
    // The three directions must span space, or a caller building an ellipsoid from them
    // gets a flat one.
    const Vec3d a = d.vectors[0].normalized(), b = d.vectors[1].normalized(), c = d.vectors[2].normalized();
    const double volume = std::fabs(a.dot(b.cross(c)));
    if (volume < 0.99) return ::testing::AssertionFailure() << "vectors nearly dependent: " << volume;
    return ::testing::AssertionSuccess();
}

bool parallel(const Vec3d& a, const Vec3d& b, double tol) {
    return a.cross(b).length() <= tol * a.length() * b.length();
}

Mat3d diag(double a, double b, double c) { return Mat3d(a, 0, 0, 0, b, 0, 0, 0, c); }

// A uniformly distributed rotation from a random unit quaternion.
Mat3d randomRotation(std::mt19937& rng) {
    std::normal_distribution<double> normal;
    double w = normal(rng), x = normal(rng), y = normal(rng), z = normal(rng);
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n, x /= n, y /= n, z /= n;
    return Mat3d(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                 2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                 2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

Mat3d zRotation(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return Mat3d(c, -s, 0, s, c, 0, 0, 0, 1);
}

// R D R^T, made exactly symmetric as the particle code writes its shapes back.
Mat3d rotated(const Mat3d& d, const Mat3d& r) {
    Mat3d m = (r * d).mulTransposed(r);
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) m(j, i) = m(i, j);
    return m;
}

}  // namespace

TEST(Eigen, ScalarMatricesGiveTheTripleRootAndTheAxes) {
    for (double s : {1.0, 2.0, 0.0}) {
        const Decomposition d = decompose(Mat3d::identity() * s);
        EXPECT_EQ(d.values, Vec3d(s, s, s));
        EXPECT_EQ(d.vectors[0], Vec3d(1, 0, 0));
        EXPECT_EQ(d.vectors[1], Vec3d(0, 1, 0));
        EXPECT_EQ(d.vectors[2], Vec3d(0, 0, 1));
    }
}

TEST(Eigen, DistinctRootsComeSortedWithTheirAxes) {
    const Mat3d m = diag(3, 1, 2);
    const Decomposition d = decompose(m);
    EXPECT_NEAR(d.values[0], 3, 1e-12);
    EXPECT_NEAR(d.values[1], 2, 1e-12);
    EXPECT_NEAR(d.values[2], 1, 1e-12);
    EXPECT_TRUE(parallel(d.vectors[0], Vec3d(1, 0, 0), 1e-9));
    EXPECT_TRUE(parallel(d.vectors[1], Vec3d(0, 0, 1), 1e-9));
    EXPECT_TRUE(parallel(d.vectors[2], Vec3d(0, 1, 0), 1e-9));
}

TEST(Eigen, DoubleRootKeepsThePlaneAndTheSingleAxis) {
    const Mat3d m = diag(5, 5, 1);
    const Decomposition d = decompose(m);
    EXPECT_NEAR(d.values[0], 5, 1e-12);
    EXPECT_NEAR(d.values[1], 5, 1e-12);
    EXPECT_NEAR(d.values[2], 1, 1e-12);
    EXPECT_TRUE(parallel(d.vectors[2], Vec3d(0, 0, 1), 1e-9));
    EXPECT_NEAR(d.vectors[0].z, 0, 1e-9);
    EXPECT_NEAR(d.vectors[1].z, 0, 1e-9);
    EXPECT_NEAR(d.vectors[0].dot(d.vectors[1]), 0, 1e-9);
}

TEST(Eigen, EigenvectorOfRankDeficientMatricesIsOrthogonalToTheRows) {
    EXPECT_EQ(Mat3d().eigenvector(0), Vec3d(1, 0, 0));
    EXPECT_EQ(Mat3d(2, 0, 0, 0, 0, 0, 0, 0, 0).eigenvector(0), Vec3d(0, 1, 1));
    EXPECT_EQ(diag(5, 5, 1).eigenvector(5), Vec3d(1, 1, 0));
    const Vec3d v = Mat3d(1, 2, 4, 0, 0, 0, 0, 0, 0).eigenvector(0);
    EXPECT_EQ(v.dot(Vec3d(1, 2, 4)), 0);
}

// A double root computed one ulp off leaves rounding noise in rows that should be zero; the
// direction must come from the row that carries the matrix, not from the noise.
TEST(Eigen, EigenvectorOfANearlyExactDoubleRootIgnoresNoiseRows) {
    const Mat3d m = diag(5, 5, 1);
    const double lambda = std::nextafter(5.0, 6.0);
    EXPECT_TRUE(isEigenPair(m, lambda, m.eigenvector(lambda), 1e-12));
}

TEST(Eigen, EigenvectorHasAUnitComponentAndSolvesTheSystem) {
    const Mat3d m(2, 1, 0, 1, 3, 1, 0, 1, 4);
    const Decomposition d = decompose(m);
    for (int k = 0; k < 3; ++k) {
        const Vec3d v = m.eigenvector(d.values[k]);
        EXPECT_TRUE(v.x == 1.0 || v.y == 1.0 || v.z == 1.0);
        EXPECT_TRUE(isEigenPair(m, d.values[k], v, 1e-12));
    }
}

// The repeated-root case used to be missed when rounding pushed the discriminant just above
// its absolute threshold, answering (lambda, 0, 0).
TEST(Eigen, RoundingDoesNotTurnARepeatedRootIntoASingleOne) {
    const Mat3d m(36.064, 47.952, 0, 47.952, 64.036, 0, 0, 0, 100);
    const Decomposition d = decompose(m);
    EXPECT_NEAR(d.values[0], 100, 1e-10);
    EXPECT_NEAR(d.values[1], 100, 1e-10);
    EXPECT_NEAR(d.values[2], 0.1, 1e-10);
    EXPECT_TRUE(isValidDecomposition(m, d, 1e-12));
}

TEST(Eigen, RotatedRepeatedRootsAtEveryScale) {
    std::mt19937 rng(20261214);
    const Vec3d shapes[] = {{1000, 1, 1000}, {1000, 1000, 1}, {1, 1, 1000}, {7, 3, 3}, {2, 2, 2.5}};
    for (double scale : {1e-9, 1e-4, 1.0, 1e5, 1e9}) {
        for (const Vec3d& shape : shapes) {
            Vec3d sorted = shape * scale;
            std::sort(&sorted.x, &sorted.x + 3, [](double a, double b) { return a > b; });
            for (int trial = 0; trial < 200; ++trial) {
                const Mat3d m = rotated(diag(shape.x, shape.y, shape.z) * scale, randomRotation(rng));
                const Decomposition d = decompose(m);
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(d.values[k], sorted[k], 1e-12 * sorted[0]);
                ASSERT_TRUE(isValidDecomposition(m, d, 1e-12)) << "scale " << scale;
            }
        }
    }
}

TEST(Eigen, RandomSymmetricMatricesHaveSmallResiduals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> element(-1.0, 1.0);
    for (double scale : {1e-10, 1e-3, 1.0, 1e8}) {
        for (int trial = 0; trial < 2000; ++trial) {
            Mat3d m;
            for (int i = 0; i < 3; ++i)
                for (int j = i; j < 3; ++j) m(i, j) = m(j, i) = element(rng) * scale;
            const Decomposition d = decompose(m);
            ASSERT_TRUE(isValidDecomposition(m, d, 1e-12)) << "scale " << scale << ", trial " << trial;
        }
    }
}

// Two nearly coinciding roots are where the cubic's closed form keeps only half the digits.
TEST(Eigen, ZRotationsOfARepeatedRootKeepFullPrecision) {
    for (int step = 0; step <= 720; ++step) {
        const Mat3d m = rotated(diag(1000, 1, 1000), zRotation(step * 0.0087266462599716));
        const Decomposition d = decompose(m);
        ASSERT_TRUE(isValidDecomposition(m, d, 1e-12)) << "step " << step;
        ASSERT_NEAR(d.values[0], 1000, 1e-9) << "step " << step;
        ASSERT_NEAR(d.values[1], 1000, 1e-9) << "step " << step;
        ASSERT_NEAR(d.values[2], 1, 1e-9) << "step " << step;
    }
}

// A particle is born a sphere and deforms slowly: its three roots are close together, in any
// orientation.
TEST(Eigen, NearlySphericalShapesKeepFullPrecision) {
    std::mt19937 rng(20261215);
    for (double spread : {1e-12, 1e-9, 1e-7, 1e-5, 1e-3, 1e-2}) {
        for (const Vec3d& pattern : {Vec3d(1, 0, 0), Vec3d(1, -1, 0), Vec3d(1, 0.5, -0.3), Vec3d(1, 1e-3, 0)}) {
            const Vec3d shape = Vec3d(1, 1, 1) + pattern * spread;
            for (int trial = 0; trial < 100; ++trial) {
                const Mat3d m = rotated(diag(shape.x, shape.y, shape.z) * 0.04, randomRotation(rng));
                const Decomposition d = decompose(m);
                ASSERT_TRUE(isValidDecomposition(m, d, 1e-12)) << "spread " << spread << ", trial " << trial;
            }
        }
    }
}

// The zero test of the cofactors used to be absolute, so a matrix of tiny elements took the
// rank-1 path and got a direction that is no eigenvector.
TEST(Eigen, TinyMatricesDecomposeLikeTheirScaledCopies) {
    const Mat3d m = diag(3, 1, 2) * 1e-8;
    const Decomposition d = decompose(m);
    EXPECT_TRUE(parallel(d.vectors[0], Vec3d(1, 0, 0), 1e-9));
    EXPECT_TRUE(parallel(d.vectors[1], Vec3d(0, 0, 1), 1e-9));
    EXPECT_TRUE(parallel(d.vectors[2], Vec3d(0, 1, 0), 1e-9));
    EXPECT_TRUE(isValidDecomposition(m, d, 1e-9));
}

TEST(Eigen, AMatrixWithOneRealRootStillGivesThreeDirections) {
    // A rotation by 90 degrees about z, scaled: eigenvalues 2 and the complex pair +-2i.
    const Mat3d m(0, -2, 0, 2, 0, 0, 0, 0, 2);
    const Decomposition d = decompose(m);
    EXPECT_NEAR(d.values[0], 2, 1e-9);
    EXPECT_EQ(d.values[1], 0);
    EXPECT_EQ(d.values[2], 0);
    EXPECT_TRUE(parallel(d.vectors[0], Vec3d(0, 0, 1), 1e-9));
    EXPECT_NEAR(d.vectors[1].length(), 1, 1e-12);
    EXPECT_NEAR(d.vectors[1].dot(d.vectors[0]), 0, 1e-12);
    EXPECT_TRUE(parallel(d.vectors[2], d.vectors[1].cross(d.vectors[0]), 1e-12));
}
