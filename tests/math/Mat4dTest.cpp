/*
 * Checks Mat4d against small matrices whose results can be worked by hand, and against rigid and
 * random affine motions. rigidMotion is the shared fixture for inversion, determinant, mirroring,
 * compose and clone. randomAffine draws from uniform, so its test seeds Random::srand first to
 * repeat the same draws. The death tests expect inverse, invert and cast to print one line to
 * stderr and end the process with exit code 1. tryInverse and reportSingular must report the same
 * case and return instead.
 */
#include "NearMatrix.h"

#include "math/Mat4d.h"
#include "math/Quaternion.h"
#include "math/Random.h"
#include "math/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each row is the first row plus a multiple of (4, 4, 4, 4), so the rank is 2. The determinant is
// exactly zero, and inverse ends the process in the death test.
const Mat4d& rowsOneToSixteen() {
    static const Mat4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    return m;
}

// A rotation about a skew axis followed by a translation.
Mat4d rigidMotion() {
    // The axis (0.48, 0.6, 0.64) has length 1, so the quaternion is unit and gives a rotation by
    // 1.2 with determinant 1. The tests of the inverse's transpose block and of the determinant
    // rely on this.
    Mat4d r = Quaternion(std::cos(0.6), std::sin(0.6) * 0.48, std::sin(0.6) * 0.6,
                         std::sin(0.6) * 0.64).toMat4d();
    // The translation goes in column 3 of the top three rows; the last row stays 0 0 0 1 from the
    // quaternion's matrix.
    r(0, 3) = 1.5;
    r(1, 3) = -2.0;
    r(2, 3) = 0.25;
    return r;
}

// Only the top three rows are random in [-2, 2], so the matrix stays affine. It can be singular,
// which is why its test skips a draw when tryInverse refuses.
Mat4d randomAffine() {
    Mat4d m = Mat4d::identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = uniform(-2, 2);
    return m;
}

}  // namespace

// Arguments are read row by row but stored column by column. m[1] is row 1, column 0, which is 5;
// data()[12] is row 0, column 3, which is 4.
TEST(Mat4d, RowArgumentsAreStoredColumnByColumn) {
    const Mat4d& m = rowsOneToSixteen();
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 5);
    EXPECT_EQ(m[2], 9);
    EXPECT_EQ(m[3], 13);
    EXPECT_EQ(m(0, 3), 4);
    EXPECT_EQ(m.data()[12], 4);
    Mat4d copy(m);
    EXPECT_EQ(copy, m);
}

// On (1, 1, 1), translate * scale scales first to (2, 2, 2) and then shifts to (3, 2, 2). scale *
// translate shifts to (2, 1, 1) and then doubles to (4, 2, 2). Both are exact, hence tolerance 0.
TEST(Mat4d, ProductAppliesTheRightFactorFirst) {
    const Mat4d translate = Mat4d::translation(Vec3d(1, 0, 0));
    const Mat4d scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    EXPECT_TRUE(pointsNear(appliedBy(translate * scale, Pnt3d(1, 1, 1)), Pnt3d(3, 2, 2), 0));
    EXPECT_TRUE(pointsNear(appliedBy(scale * translate, Pnt3d(1, 1, 1)), Pnt3d(4, 2, 2), 0));
    const Mat4d& m = rowsOneToSixteen();
    const Mat4d p = m * m;
    EXPECT_EQ(p(0, 0), 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
    EXPECT_EQ(p(3, 2), 13 * 3 + 14 * 7 + 15 * 11 + 16 * 15);
}

// Setting (3, 3) to 2 must not change the result, so apply reads no w and divides by none.
TEST(Mat4d, ApplyIgnoresTheLastRow) {
    Mat4d m = rigidMotion();
    Mat4d scaledW(m);
    scaledW(3, 3) = 2;
    const Pnt3d p(0.3, -1, 2);
    EXPECT_EQ(appliedBy(scaledW, p), appliedBy(m, p));
}

// M(1, 2, 3) - M(0) is the linear part times (1, 2, 3). The vector argument must come out equal to
// it, with no translation added.
TEST(Mat4d, DirectionsSkipTheTranslation) {
    const Mat4d m = rigidMotion();
    Pnt3d p(1, 2, 3);
    Vec3d u(1, 2, 3);
    m.applyPointVector(p, u);
    Pnt3d origin(0, 0, 0);
    m.apply(origin);
    EXPECT_TRUE(pointsNear(Pnt3d(u), Pnt3d(p - origin), 1e-12));
}

TEST(Mat4d, InverseOfRigidMotion) {
    const Mat4d a = rigidMotion();
    const Mat4d inv = a.inverse();
    EXPECT_TRUE(matricesNear(a * inv, Mat4d::identity(), 1e-14));
    EXPECT_TRUE(matricesNear(inv * a, Mat4d::identity(), 1e-14));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(inv(r, c), a(c, r), 1e-15);
    Mat4d inPlace(a);
    inPlace.invert();
    EXPECT_EQ(inPlace, inv);
}

// The bound grows with the product of the infinity norms, so an ill-conditioned draw gets a looser
// bound than a well-conditioned one.
TEST(Mat4d, InverseOfRandomAffineMatrices) {
    Random::srand(11);
    for (int trial = 0; trial < 200; ++trial) {
        const Mat4d a = randomAffine();
        Mat4d inv;
        if (!a.tryInverse(inv)) continue;
        const double tol = 1e-10 * a.normInf() * inv.normInf();
        EXPECT_TRUE(matricesNear(a * inv, Mat4d::identity(), tol)) << "trial " << trial;
        EXPECT_NEAR(a.determinant() * inv.determinant(), 1.0, 1e-9);
    }
}

TEST(Mat4d, DeterminantExpandsAlongTheFirstColumn) {
    EXPECT_EQ(rowsOneToSixteen().determinant(), 0.0);
    EXPECT_EQ(Mat4d::identity().determinant(), 1.0);
    EXPECT_EQ(Mat4d::mirrorMatrixY().determinant(), -1.0);
    const Mat4d m(2, 0, 0, 5, 1, 3, 0, 6, 0, 4, 5, 7, 1, 0, 0, 1);
    // Column 2 has the single element 5, whose minor has determinant 2*3 + 5*(0 - 3) = -9.
    EXPECT_NEAR(m.determinant(), 5 * -9.0, 1e-12);
    const Mat4d a = rigidMotion();
    EXPECT_NEAR(a.determinant(), 1.0, 1e-14);
    // det(a) is 1, so det(a * m) must equal det(m).
    EXPECT_NEAR((a * m).determinant(), m.determinant(), 1e-12);
}

TEST(Mat4d, MirrorMatrixIsItsOwnInverse) {
    EXPECT_EQ(Mat4d::mirrorMatrixX().inverse(), Mat4d::mirrorMatrixX());
}

// The threshold lies between 1e-21, refused, and 1e-20, accepted, and the sign of the determinant
// is ignored. When tryInverse refuses, out keeps its earlier value of 3 times the identity.
TEST(Mat4d, TryInverseRefusesNearlySingularMatricesWithoutEnding) {
    const Mat4d tiny(1e-21, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat4d out = Mat4d::identity() * 3.0;
    EXPECT_FALSE(tiny.tryInverse(out));
    EXPECT_EQ(out, Mat4d::identity() * 3.0);
    EXPECT_FALSE(Mat4d::isInvertible(tiny.determinant()));
    EXPECT_FALSE(Mat4d::isInvertible(-1e-21));
    EXPECT_TRUE(Mat4d::isInvertible(1e-20));
    // A node scaled to zero by the user.
    const Mat4d flattened(1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(flattened.tryInverse(out));
}

// reportSingular writes the same message the death tests expect but returns, so the test process
// goes on.
TEST(Mat4d, ReportSingularWritesTheSameLineWithoutEnding) {
    ::testing::internal::CaptureStderr();
    Mat4d::reportSingular();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
}

// The first two patterns are anchored, so the message must be the whole of stderr. Both signs of a
// tiny determinant end the process.
TEST(Mat4dDeath, InverseOfSingularMatrixEnds) {
    const Mat4d plus(1e-21, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const Mat4d minus(-1e-21, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EXIT(plus.inverse(), ::testing::ExitedWithCode(1), "^Singular matrix\n$");
    EXPECT_EXIT(Mat4d(minus).invert(), ::testing::ExitedWithCode(1), "^Singular matrix\n$");
    EXPECT_EXIT(rowsOneToSixteen().inverse(), ::testing::ExitedWithCode(1), "Singular matrix");
}

// mirror(k) negates row k - 1, including its translation element. mirror(2) flips y: (1, 1)
// becomes -1 and (1, 3) becomes -2.
TEST(Mat4d, MirrorIsALeftProduct) {
    Mat4d t = Mat4d::translation(Vec3d(1, 2, 3));
    t.mirrorX();
    EXPECT_EQ(t(0, 0), -1);
    EXPECT_EQ(t(0, 3), -1);
    EXPECT_EQ(t(1, 3), 2);
    Mat4d y = Mat4d::translation(Vec3d(1, 2, 3));
    y.mirror(2);
    EXPECT_EQ(y(1, 1), -1);
    EXPECT_EQ(y(1, 3), -2);
    Mat4d z = rigidMotion();
    EXPECT_EQ(Mat4d(z).mirrorZ(), Mat4d::mirrorMatrixZ() * z);
}

// Axes are numbered 1 to 3, so 0, 4 and -1 leave the matrix unchanged.
TEST(Mat4d, MirrorWithAnUnknownAxisDoesNothing) {
    const Mat4d a = rigidMotion();
    for (int axis : {0, 4, -1}) {
        Mat4d m(a);
        m.mirror(axis);
        EXPECT_EQ(m, a);
    }
}

// compose(b) is a * b, so b acts first. Translation follows the same order and agrees with its own
// operator*.
TEST(Mat4d, ComposeIsTheProductInOrder) {
    const Mat4d a = rigidMotion();
    const Mat4d b = Mat4d::translation(Vec3d(0, 0, 5)) * 2.0;
    EXPECT_EQ(a.compose(b), a * b);
    const Translation t(Vec3d(1, -1, 2));
    EXPECT_EQ(t.compose(a), t.toMat4d() * a);
    EXPECT_EQ(t * a, t.toMat4d() * a);
}

TEST(Mat4d, CloneAndCastCopyTheElements) {
    const Mat4d a = rigidMotion();
    std::unique_ptr<Transformation> copy(a.clone());
    EXPECT_EQ(copy->toMat4d(), a);
    Mat4d target = Mat4d::identity();
    target.cast(copy.get());
    EXPECT_EQ(target, a);
}

// Unlike apply, element-wise arithmetic changes (3, 3). 0.5 * a takes a(0, 0), which is 1.5 after
// the two steps, to 0.75.
TEST(Mat4d, ElementWiseArithmeticCoversTheLastRow) {
    Mat4d a = Mat4d::identity();
    a += Mat4d::identity();
    EXPECT_EQ(a(3, 3), 2);
    a -= Mat4d::identity() * 0.5;
    EXPECT_EQ(a(3, 3), 1.5);
    EXPECT_EQ((a - a), Mat4d::zero());
    EXPECT_EQ((0.5 * a)(0, 0), 0.75);
}

TEST(Mat4dDeath, CastFromAnotherClassEnds) {
    Mat4d m = Mat4d::identity();
    const Quaternion q(1, 0, 0, 0);
    EXPECT_EXIT(m.cast(&q), ::testing::ExitedWithCode(1), "^A Mat4d can only cast a Mat4d.\n$");
    EXPECT_EXIT(m.cast(nullptr), ::testing::ExitedWithCode(1), "A Mat4d can only cast a Mat4d.");
}
