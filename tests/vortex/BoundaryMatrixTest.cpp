#include "ObstacleFixture.h"

#include "math/SmoothKernel.h"
#include "vortex/BoundaryMatrix.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Vec3d apply(const MatMNd& a, int rowBlock, int colBlock, const Vec3d& w) {
    Vec3d out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r] += a(3 * rowBlock + r, 3 * colBlock + c) * w[c];
    return out;
}

// Two samples and one centre: each block takes a strength w to K w x (S - X); a sample at the
// centre itself, or beyond the radius, gives a zero block.
TEST(BoundaryMatrix, EachBlockIsTheKernelWeightedRotationAboutItsCentre) {
    const std::vector<Pnt3d> samples = {Pnt3d(0.3, -0.2, 0.4), Pnt3d(1, 2, 3), Pnt3d(5, 2, 3)};
    const std::vector<Pnt3d> centres = {Pnt3d(1, 2, 3)};
    MatMNd a;
    BoundaryMatrix::assemble(samples, centres, 2.0, a);
    ASSERT_EQ(a.rows(), 9);
    ASSERT_EQ(a.cols(), 3);
    const Vec3d w(0.7, -1.1, 0.4);
    const Vec3d d = samples[0] - centres[0];
    const Vec3d expected = cross(w, d) * smoothKernel(d.length2(), 4.0);
    const Vec3d got = apply(a, 0, 0, w);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-15);
    EXPECT_EQ(apply(a, 1, 0, w), Vec3d(0, 0, 0));
    EXPECT_EQ(apply(a, 2, 0, w), Vec3d(0, 0, 0));
}

MatMNd blockDiagonal(const Mat4d& q, int size) {
    MatMNd b(size, size);
    b.fill(0.0);
    for (int block = 0; block < size; block += 3)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) b(block + r, block + c) = q(r, c);
    return b;
}

// The placement is B(M) L B(N), each pass taking three products per entry; the identity places
// the matrix unchanged.
TEST(BoundaryMatrix, PlacementTurnsBothSidesByTheFrame) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    MatMNd loaded(6, 9);
    for (int i = 0; i < loaded.count(); ++i) loaded[i] = value(rng);
    const Mat4d m = rigidMotion(Vec3d(0.6, 0.0, 0.8), 0.9, Vec3d(3, -1, 2));
    const Mat4d n = m.inverse();
    MatMNd placed;
    ASSERT_TRUE(BoundaryMatrix::place(loaded, m, n, placed, [](int) { return true; }));
    MatMNd expected;
    expected.setProduct(blockDiagonal(m, 6), loaded);
    expected.setProduct(expected, blockDiagonal(n, 9));
    EXPECT_TRUE(matricesNear(placed, expected, 1e-14));

    ASSERT_TRUE(BoundaryMatrix::place(loaded, Mat4d::identity(), Mat4d::identity(), placed, [](int) { return true; }));
    EXPECT_TRUE(matricesNear(placed, loaded, 0.0));
}

// Stopped in either pass, the placement leaves what was placed before; the progress counts
// 0 .. rows - 1 in the first pass and rows .. 2 rows - 1 in the second.
TEST(BoundaryMatrix, StoppedPlacementKeepsThePreviousMatrix) {
    MatMNd loaded(6, 3);
    loaded.fill(1.0);
    const Mat4d m = rigidMotion(Vec3d(0, 0, 1), 0.5, Vec3d(0, 0, 0));
    for (int stopAt : {0, 4, 6, 11}) {
        MatMNd placed(3, 3);
        placed.fill(7.0);
        std::vector<int> seen;
        EXPECT_FALSE(BoundaryMatrix::place(loaded, m, m.inverse(), placed, [&](int v) {
            seen.push_back(v);
            return v < stopAt;
        }));
        EXPECT_EQ(seen.back(), stopAt);
        ASSERT_EQ(placed.rows(), 3);
        for (int i = 0; i < placed.count(); ++i) EXPECT_EQ(placed[i], 7.0);
    }
    std::vector<int> seen;
    MatMNd placed;
    EXPECT_TRUE(BoundaryMatrix::place(loaded, m, m.inverse(), placed, [&](int v) {
        seen.push_back(v);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

}  // namespace
