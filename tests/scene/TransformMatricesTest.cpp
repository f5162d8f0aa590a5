#include "scene/EulerRotation.h"
#include "scene/TransformMatrices.h"

#include "MatrixExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

const Vec3d Zero(0, 0, 0);

TEST(EulerRotation, ElementLayoutTurnsPositiveZFromXTowardsMinusY) {
    const Mat4d r = pivotedRotation(Vec3d(0, 0, 90), Zero, Zero, Zero);
    EXPECT_NEAR(r[0], std::cos(90 * DegreesToRadians), 1e-30);
    EXPECT_EQ(r[1], -1.0);
    EXPECT_EQ(r[4], 1.0);
    EXPECT_NEAR(r[5], 6.123233995736766e-17, 1e-30);
    // Rx maps the y axis to (0, cos a, -sin a); Ry maps the x axis to (cos a, 0, sin a).
    const double a = 0.3;
    expectPntNear(applied(rotationAboutX(a), Pnt3d(0, 1, 0)), Pnt3d(0, std::cos(a), -std::sin(a)));
    expectPntNear(applied(rotationAboutY(a), Pnt3d(1, 0, 0)), Pnt3d(std::cos(a), 0, std::sin(a)));
    expectPntNear(applied(rotationAboutZ(a), Pnt3d(1, 0, 0)), Pnt3d(std::cos(a), -std::sin(a), 0));
}

TEST(EulerRotation, OrderIsXThenYThenZAndOrientationFirst) {
    const Mat4d byHand = rotationAboutZ(0.3) * rotationAboutY(-0.2) * rotationAboutX(0.7);
    expectMatNear(eulerRotation(Vec3d(0.7 * RadiansToDegrees, -0.2 * RadiansToDegrees, 0.3 * RadiansToDegrees)),
                  byHand);
    // an orientation of 90 about x followed by a rotation of 90 about x is a half turn about x
    const Mat4d half = pivotedRotation(Vec3d(90, 0, 0), Vec3d(90, 0, 0), Zero, Zero);
    expectMatNear(half, Mat4d(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
    // the orientation acts before the rotation
    const Mat4d r = pivotedRotation(Vec3d(0, 0, 30), Vec3d(40, 0, 0), Zero, Zero);
    expectMatNear(r, eulerRotation(Vec3d(0, 0, 30)) * eulerRotation(Vec3d(40, 0, 0)));
}

TEST(EulerRotation, AnglesRoundTripWithinTheirRanges) {
    std::srand(7);
    auto uniform = [](double lo, double hi) { return lo + (hi - lo) * (std::rand() / double(RAND_MAX)); };
    for (int i = 0; i < 200; ++i) {
        const Vec3d angles(uniform(-179, 179), uniform(-89, 89), uniform(-179, 179));
        expectVecNear(eulerAnglesOf(eulerRotation(angles)), angles, 1e-9);
    }
    // an angle outside (-180, 180] comes back as the same orientation inside it
    expectVecNear(eulerAnglesOf(eulerRotation(Vec3d(270, 0, 0))), Vec3d(-90, 0, 0), 1e-9);
}

TEST(TransformMatrices, ScaleKeepsItsPivotInPlace) {
    const Mat4d s = pivotedScale(Vec3d(2, 1, 1), Vec3d(1, 0, 0), Vec3d(1, 0, 0));
    expectPntNear(applied(s, Pnt3d(1, 0, 0)), Pnt3d(1, 0, 0));
    expectPntNear(applied(s, Pnt3d(0, 0, 0)), Pnt3d(-1, 0, 0));
    expectPntNear(applied(s, Pnt3d(1, 3, 4)), Pnt3d(1, 3, 4));
}

TEST(TransformMatrices, RotationKeepsItsPivotInPlace) {
    const Mat4d r = pivotedRotation(Vec3d(0, 0, 90), Zero, Vec3d(1, 1, 0), Vec3d(1, 1, 0));
    expectPntNear(applied(r, Pnt3d(1, 1, 5)), Pnt3d(1, 1, 5));
    // about z by +90 in this layout: x turns towards -y, so (2, 1) goes to (1, 0)
    expectPntNear(applied(r, Pnt3d(2, 1, 0)), Pnt3d(1, 0, 0));
}

TEST(TransformMatrices, DrivenPivotMoveIsCompensatedOnce) {
    // The pivot held (3, 0, 0) before the pull and is (1, 0, 0) now.
    const Mat4d s = pivotedScale(Vec3d(2, 2, 2), Vec3d(1, 0, 0), Vec3d(3, 0, 0));
    expectPntNear(applied(s, Pnt3d(0, 0, 0)), Pnt3d(1, 0, 0));
    const Mat4d r = pivotedRotation(Vec3d(0, 0, 180), Zero, Vec3d(1, 0, 0), Vec3d(3, 0, 0));
    expectPntNear(applied(r, Pnt3d(1, 0, 0)), Pnt3d(3, 0, 0));
}

}  // namespace
