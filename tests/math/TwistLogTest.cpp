#include "NearMatrix.h"

#include "math/Random.h"
#include "math/TwistLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Pnt3d twisted(const TwistLog& t, Pnt3d p) {
    t.apply(p);
    return p;
}

}  // namespace

TEST(TwistLog, ComponentsSumsAndVelocity) {
    const TwistLog a(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(a.w(), Vec3d(1, 2, 3));
    EXPECT_EQ(a.v(), Vec3d(4, 5, 6));
    EXPECT_EQ(a[4], 5);
    const TwistLog sum = a + TwistLog::zero() + a * 0.5;
    EXPECT_EQ(sum, TwistLog(1.5, 3, 4.5, 6, 7.5, 9));
    const Pnt3d x(1, 0, 0);
    EXPECT_EQ(a.velocity(x), a.w().cross(Vec3d(1, 0, 0)) + a.v());
}

TEST(TwistLog, PureTranslation) {
    const TwistLog t(0, 0, 0, 1, 2, 3);
    EXPECT_EQ(t.toMat4d(), Mat4d::translation(Vec3d(1, 2, 3)));
    EXPECT_EQ(twisted(t, Pnt3d(0, 0, 0)), Pnt3d(1, 2, 3));
    // theta^2 = 1e-65 falls below the threshold: the rotation is dropped.
    const TwistLog tiny(std::sqrt(1e-65), 0, 0, 1, 2, 3);
    EXPECT_EQ(tiny.toMat4d(), Mat4d::translation(Vec3d(1, 2, 3)));
    EXPECT_EQ(twisted(tiny, Pnt3d(5, 5, 5)), Pnt3d(6, 7, 8));
}

TEST(TwistLog, QuarterTurn) {
    const TwistLog t(0, 0, M_PI / 2, 0, 0, 0);
    EXPECT_TRUE(pointsNear(twisted(t, Pnt3d(1, 0, 0)), Pnt3d(0, 1, 0), 1e-15));
}

TEST(TwistLog, ScrewAlongParallelParts) {
    const TwistLog t(0, 0, M_PI, 0, 0, 1);
    EXPECT_TRUE(pointsNear(twisted(t, Pnt3d(1, 0, 0)), Pnt3d(-1, 0, 1), 1e-15));
    EXPECT_TRUE(pointsNear(appliedBy(t.toMat4d(), Pnt3d(1, 0, 0)), Pnt3d(-1, 0, 1), 1e-15));
}

TEST(TwistLog, PerpendicularPartsRotateAboutAnOffsetAxis) {
    const TwistLog t(0, 0, 1, 1, 0, 0);
    EXPECT_TRUE(pointsNear(twisted(t, Pnt3d(0, 1, 0)), Pnt3d(0, 1, 0), 1e-15));
    EXPECT_TRUE(pointsNear(twisted(t, Pnt3d(0, 1, 7)), Pnt3d(0, 1, 7), 1e-15));
}

// apply is the hot form of toMat4d: they must never drift apart, whatever the twist.
TEST(TwistLog, ApplyEqualsTheMatrixForRandomTwists) {
    Random::srand(1234);
    for (int trial = 0; trial < 2000; ++trial) {
        const double scale = std::pow(10.0, uniform(-6, 1));
        const TwistLog t(uniform(-4, 4) * scale, uniform(-4, 4) * scale, uniform(-4, 4) * scale,
                         uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        const Pnt3d p(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        EXPECT_TRUE(pointsNear(twisted(t, p), appliedBy(t.toMat4d(), p), 1e-12)) << trial;
    }
}

TEST(TwistLog, MatrixIsARigidMotion) {
    Random::srand(77);
    for (int trial = 0; trial < 100; ++trial) {
        const TwistLog t(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), uniform(-5, 5),
                         uniform(-5, 5), uniform(-5, 5));
        const Mat4d m = t.toMat4d();
        EXPECT_NEAR(m.determinant(), 1.0, 1e-12);
        EXPECT_EQ(m(3, 0), 0);
        EXPECT_EQ(m(3, 3), 1);
        Mat4d transposed = Mat4d::identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) transposed(r, c) = m(c, r);
        Mat4d rotation = m;
        rotation(0, 3) = rotation(1, 3) = rotation(2, 3) = 0;
        EXPECT_TRUE(matricesNear(transposed * rotation, Mat4d::identity(), 1e-14));
    }
}

TEST(TwistLog, HalfTheTwistTwiceIsTheWholeMotion) {
    Random::srand(99);
    for (int trial = 0; trial < 100; ++trial) {
        const TwistLog t(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), uniform(-5, 5),
                         uniform(-5, 5), uniform(-5, 5));
        const Pnt3d p(uniform(-4, 4), uniform(-4, 4), uniform(-4, 4));
        const TwistLog half = t * 0.5;
        EXPECT_TRUE(pointsNear(twisted(half, twisted(half, p)), twisted(t, p), 1e-12)) << trial;
    }
}

// Small turns take another road to the same matrix than large ones: both against Rodrigues'
// formula worked in long double, on either side of where the roads part and far from it.
TEST(TwistLog, MatrixIsRodriguesAtEveryAngle) {
    const double axis[3] = {0.48, -0.6, 0.64};  // a unit vector
    const double v[3] = {0.3, -1.2, 0.7};
    for (double angle : {1e-7, 1e-3, 0.1, 0.2499, 0.25, 0.2501, 0.7, 2.0, 3.1}) {
        const TwistLog twist(axis[0] * angle, axis[1] * angle, axis[2] * angle, v[0], v[1], v[2]);
        const Mat4d m = twist.toMat4d();
        const long double w[3] = {twist[0], twist[1], twist[2]};
        const long double t2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2], t = std::sqrt(t2);
        // The closed forms, and below a hundredth (where even long double cancels) their series.
        long double a = std::sin(t) / t, b = (1 - std::cos(t)) / t2, c = (t - std::sin(t)) / (t2 * t);
        if (t < 0.01L) {
            a = 1 - t2 / 6 + t2 * t2 / 120 - t2 * t2 * t2 / 5040;
            b = 0.5L - t2 / 24 + t2 * t2 / 720 - t2 * t2 * t2 / 40320;
            c = 1.0L / 6 - t2 / 120 + t2 * t2 / 5040 - t2 * t2 * t2 / 362880;
        }
        // exp of the twist: R = I + a W + b W^2, translation (a I + b W + c w w^T) v.
        const long double W[3][3] = {{0, -w[2], w[1]}, {w[2], 0, -w[0]}, {-w[1], w[0], 0}};
        for (int r = 0; r < 3; ++r) {
            long double translation = 0;
            for (int k = 0; k < 3; ++k) {
                long double WW = 0;
                for (int j = 0; j < 3; ++j) WW += W[r][j] * W[j][k];
                const long double R = (r == k) + a * W[r][k] + b * WW;
                EXPECT_NEAR(m(r, k), double(R), 4e-16) << "angle " << angle << " at " << r << ", " << k;
                translation += ((r == k) * a + b * W[r][k] + c * w[r] * w[k]) * v[k];
            }
            EXPECT_NEAR(m(r, 3), double(translation), 1e-15) << "angle " << angle << " row " << r;
        }
    }
}

// A turn too wide to square (a field of 1e200 moves by such turns) is still a rigid motion,
// finite, about its axis and sliding along it by the twist's linear part there, and moves a point
// as its matrix does. (At such angles a rounding of the angle turns the point anywhere about the
// axis: no reference could tell the angle itself apart.)
TEST(TwistLog, ATurnTooWideToSquareIsARigidMotionAboutItsAxis) {
    Random::srand(4321);
    for (int trial = 0; trial < 200; ++trial) {
        const double turn = std::pow(10.0, uniform(155, 308));
        const double slide = trial % 2 ? 1.0 : turn;
        const Vec3d axis = Vec3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized();
        const Vec3d v(uniform(-5, 5) * slide, uniform(-5, 5) * slide, uniform(-5, 5) * slide);
        const TwistLog t(axis * turn, v);
        const Pnt3d p(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        const Pnt3d moved = twisted(t, p);
        ASSERT_TRUE(moved.isFinite()) << trial;
        const Mat4d m = t.toMat4d();
        const Pnt3d expected = appliedBy(m, p);
        const double size = std::max(1.0, (expected - Pnt3d(0, 0, 0)).length());
        EXPECT_LE((moved - expected).length(), 1e-12 * size) << trial;
        Mat4d rotation = m;
        rotation(0, 3) = rotation(1, 3) = rotation(2, 3) = 0;
        Mat4d transposed = Mat4d::identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) transposed(r, c) = m(c, r);
        EXPECT_TRUE(matricesNear(transposed * rotation, Mat4d::identity(), 1e-14)) << trial;
        EXPECT_NEAR(m.determinant(), 1.0, 1e-12) << trial;
        const Pnt3d onAxis = appliedBy(rotation, Pnt3d(axis.x, axis.y, axis.z));
        EXPECT_LE((onAxis - Pnt3d(axis.x, axis.y, axis.z)).length(), 1e-14) << trial;
        // Along the axis a point slides by the linear part's share along it.
        EXPECT_NEAR((moved - p).dot(axis), v.dot(axis), 1e-12 * std::max(1.0, v.length())) << trial;
    }
}
