/*
 * Checks the exponential, logarithm and power of Mat4d, partial application, and the step count
 * for a box under a motion. TwistLog(w, v).toMat4d is the reference both for the exp of a
 * generator and for random rigid motions drawn after Random::srand. log ends the process with exit
 * code 1 and "Singular matrix" for a half turn or a mirror. For other matrices with negative
 * eigenvalues it must still return.
 */
#include "NearMatrix.h"

#include "math/Mat4d.h"
#include "math/Quaternion.h"
#include "math/Random.h"
#include "math/TwistLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A unit axis scaled by an angle in [0, maxAngle] and a shift with components up to maxShift give
// the twist whose motion is returned.
Mat4d randomRigidMotion(double maxAngle, double maxShift) {
    const Vec3d axis = Vec3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized();
    const TwistLog twist(axis * uniform(0, maxAngle),
                         Vec3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * maxShift);
    return twist.toMat4d();
}

Mat4d diagonal(double a, double b, double c, double d) {
    return Mat4d(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}

}  // namespace

TEST(MatrixExp, OfZeroIsTheIdentity) {
    EXPECT_EQ(Mat4d::zero().exp(), Mat4d::identity());
}

// Large norms need enough squarings to bring the matrix where the approximant holds.
TEST(MatrixExp, OfDiagonalMatricesSmallAndLarge) {
    // Values of ±148 and 400 need many squarings; exp(400) is about 5e173 and still finite. The
    // check is on the ratio to std::exp, so it stays relative at every size.
    for (double a : {0.3, 0.99, 1.0, -1.0, 3.0, 12.0, 148.0, -148.0, 400.0}) {
        const Mat4d e = diagonal(a, a / 2, 0, 0).exp();
        EXPECT_NEAR(e(0, 0) / std::exp(a), 1.0, 1e-12) << a;
        EXPECT_NEAR(e(1, 1) / std::exp(a / 2), 1.0, 1e-12) << a;
        EXPECT_NEAR(e(2, 2), 1.0, 1e-15);
        EXPECT_NEAR(e(0, 1), 0.0, 1e-15);
    }
}

TEST(MatrixExp, OfAGeneratorIsTheTwistMotion) {
    Random::srand(3);
    for (int trial = 0; trial < 50; ++trial) {
        const Vec3d w(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
        const Vec3d v(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
        // The cross-product matrix of w fills the top-left block, v fills the last column, and the
        // last row is zero. Its exponential must match the twist motion of (w, v).
        const Mat4d generator(0, -w.z, w.y, v.x, w.z, 0, -w.x, v.y, -w.y, w.x, 0, v.z, 0, 0, 0, 0);
        EXPECT_TRUE(matricesNear(generator.exp(), TwistLog(w, v).toMat4d(), 1e-13)) << trial;
    }
}

TEST(MatrixExp, OfALargeRotationGenerator) {
    for (double angle : {0.99, 2.7, 7.0, 148.0}) {
        // This generator turns about z by angle, so exp must give cos and sin of the angle even at
        // 148 radians.
        const Mat4d generator(0, -angle, 0, 0, angle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const Mat4d e = generator.exp();
        EXPECT_NEAR(e(0, 0), std::cos(angle), 1e-13) << angle;
        EXPECT_NEAR(e(1, 0), std::sin(angle), 1e-13) << angle;
    }
}

TEST(MatrixLog, OfTheIdentityIsZero) {
    EXPECT_EQ(Mat4d::identity().log(), Mat4d::zero());
}

// A translation is I + N with N * N = 0, so its logarithm is N. At 0.1 the test expects it
// exactly.
TEST(MatrixLog, OfASmallTranslationNeedsNoRoot) {
    Mat4d expected = Mat4d::zero();
    expected(0, 3) = 0.1;
    EXPECT_EQ(Mat4d::translation(Vec3d(0.1, 0, 0)).log(), expected);
}

TEST(MatrixLog, OfALargeTranslationTakesRoots) {
    const Mat4d l = Mat4d::translation(Vec3d(3, 0, 0)).log();
    Mat4d expected = Mat4d::zero();
    expected(0, 3) = 3;
    EXPECT_TRUE(matricesNear(l, expected, 1e-9));
}

// Log then exp must return the motion to 1e-6. For a positive diagonal, log is the diagonal of the
// logs, and the 1 in the last place becomes 0.
TEST(MatrixLog, IsTheInverseOfExp) {
    Random::srand(5);
    for (int trial = 0; trial < 40; ++trial) {
        const Mat4d m = randomRigidMotion(3.0, 4.0);
        EXPECT_TRUE(matricesNear(m.log().exp(), m, 1e-6)) << trial;
    }
    const Mat4d scale = diagonal(2.5, 0.3, 7, 1);
    EXPECT_TRUE(matricesNear(scale.log(), diagonal(std::log(2.5), std::log(0.3), std::log(7), 0), 1e-6));
}

TEST(MatrixLog, OfARotationIsItsCrossProductMatrix) {
    const double half = 0.4;  // a rotation by 0.8 about z
    // The quaternion's half angle 0.4 gives a turn of 0.8 about z, which appears as ±0.8 in the
    // off-diagonal pair of the log.
    const Mat4d r = Quaternion(std::cos(half), 0, 0, std::sin(half)).toMat4d();
    const Mat4d l = r.log();
    EXPECT_NEAR(l(1, 0), 0.8, 1e-7);
    EXPECT_NEAR(l(0, 1), -0.8, 1e-7);
    EXPECT_NEAR(l(2, 2), 0.0, 1e-7);
}

// A matrix with negative eigenvalues other than -1 never comes within 0.5 of the identity by
// square roots; the logarithm must still come back rather than root for ever.
TEST(MatrixLog, EndsForMatricesWithoutARealLogarithm) {
    // The test only requires that log returns for eigenvalues -2 and -3.
    const Mat4d l = diagonal(-2, -3, 1, 1).log();
    (void)l;
    SUCCEED();
}

TEST(MatrixLogDeath, OfAHalfTurnOrAMirrorEnds) {
    // Both matrices have eigenvalue -1; log ends with the same message as a singular inverse.
    const Mat4d halfTurn = diagonal(-1, -1, 1, 1);
    EXPECT_EXIT(halfTurn.log(), ::testing::ExitedWithCode(1), "^Singular matrix\n$");
    EXPECT_EXIT(Mat4d::mirrorMatrixX().log(), ::testing::ExitedWithCode(1), "Singular matrix");
}

TEST(MatrixPower, OneZeroHalfAndInverse) {
    const Mat4d m = Quaternion(std::cos(0.7), 0.6 * std::sin(0.7), 0, 0.8 * std::sin(0.7)).toMat4d()
                    * Mat4d::translation(Vec3d(1, 2, -1));
    // power works in place. Power 0 must give the identity exactly, power 0.5 squared must give m
    // back, and power -1 must give the inverse.
    EXPECT_TRUE(matricesNear(Mat4d(m).power(1.0), m, 1e-6));
    EXPECT_TRUE(matricesNear(Mat4d(m).power(0.0), Mat4d::identity(), 0.0));
    Mat4d half(m);
    half.power(0.5);
    EXPECT_TRUE(matricesNear(half * half, m, 1e-6));
    Mat4d inverse(m);
    inverse.power(-1.0);
    EXPECT_TRUE(matricesNear(inverse * m, Mat4d::identity(), 1e-6));
}

TEST(MatrixPower, HalfOfATranslation) {
    Mat4d t = Mat4d::translation(Vec3d(2, 0, 0));
    t.power(0.5);
    EXPECT_TRUE(matricesNear(t, Mat4d::translation(Vec3d(1, 0, 0)), 1e-9));
}

// Three applications of a third of the motion must land where the whole motion does, to 1e-6.
TEST(MatrixPower, PartialApplicationFollowsThePower) {
    Random::srand(8);
    for (int trial = 0; trial < 10; ++trial) {
        const Mat4d m = randomRigidMotion(2.5, 2.0);
        const Pnt3d p(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
        Pnt3d whole(p);
        m.applyPartial(whole, 1.0);
        EXPECT_TRUE(pointsNear(whole, appliedBy(m, p), 1e-6));
        Pnt3d third(p);
        m.applyPartial(third, 1.0 / 3.0);
        m.applyPartial(third, 1.0 / 3.0);
        m.applyPartial(third, 1.0 / 3.0);
        EXPECT_TRUE(pointsNear(third, appliedBy(m, p), 1e-6));
    }
}

TEST(MatrixSteps, GrowWithTheLargestCornerMotion) {
    const BBox3d box(-1, -1, -1, 1, 1, 1);
    EXPECT_EQ(Mat4d::identity().steps(box, 0.01), 1);
    // At tolerance 0.1 the count is the ceiling of the largest corner displacement times 37.5. A
    // shift of 1 gives ceil(37.5) = 38, and the identity, with no displacement, still gives 1.
    EXPECT_EQ(Mat4d::translation(Vec3d(1, 0, 0)).steps(box, 0.1), 38);
    // A quarter turn about z: the corners' generator displacement is their distance from the
    // axis (sqrt 2) times the angle.
    const Mat4d quarter = Quaternion(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)).toMat4d();
    // sqrt 2 times pi / 2 is about 2.221, which times 37.5 is about 83.3, so the count is 84.
    EXPECT_EQ(quarter.steps(box, 0.1), int(std::ceil(std::sqrt(2.0) * M_PI / 2 * 37.5)));
}
