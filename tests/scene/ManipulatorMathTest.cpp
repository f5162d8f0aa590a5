#include "scene/EulerRotation.h"
#include "scene/ManipulatorMath.h"

#include "MatrixExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A perspective camera at eye looking down -z (no rotation), 640 x 480 pixels.
CameraView cameraLookingDownZ(const Pnt3d& eye) {
    CameraView cam;
    cam.model = Mat4d::translation(Vec3d(-eye.x, -eye.y, -eye.z));
    cam.proj = perspective640x480();
    cam.view = Mat2i(0, 0, 640, 480);
    return cam;
}

TEST(CameraView, ProjectAndUnprojectAreInverse) {
    const CameraView cam = cameraLookingDownZ(Pnt3d(0, 0, 10));
    const Pnt3d centre = cam.project(Pnt3d(0, 0, 0));
    EXPECT_NEAR(centre.x, 320, 1e-9);
    EXPECT_NEAR(centre.y, 240, 1e-9);
    EXPECT_GT(cam.project(Pnt3d(1, 0, 0)).x, 320);  // x to the right
    EXPECT_GT(cam.project(Pnt3d(0, 1, 0)).y, 240);  // y upwards
    expectPntNear(cam.unproject(cam.project(Pnt3d(0.3, -0.7, 1.5))), Pnt3d(0.3, -0.7, 1.5), 1e-9);
}

TEST(HandleFrame, UsesUnitAxesAndPicksTheHandlesAxis) {
    const Mat4d m = Mat4d::translation(Vec3d(1, 2, 3)) * eulerRotation(Vec3d(0, 0, 90)) *
                    Mat4d(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    const HandleFrame f = HandleFrame::of(m);
    expectPntNear(f.c, Pnt3d(1, 2, 3));
    expectVecNear(f.X, Vec3d(0, -1, 0), 1e-15);
    expectVecNear(f.Y, Vec3d(1, 0, 0), 1e-15);
    for (int h : {1, 11, 21}) expectVecNear(f.axis(h), f.X);
    for (int h : {2, 12, 22}) expectVecNear(f.axis(h), f.Y);
    for (int h : {3, 13, 23}) expectVecNear(f.axis(h), f.Z);
    for (int h : {0, 4, 14, 24, 5, 25}) expectVecNear(f.axis(h), Vec3d(0, 0, 0));
    expectPntNear(applied(f.matrix(), Pnt3d(1, 0, 0)), Pnt3d(1, 1, 3), 1e-15);
}

TEST(HandleFrame, ScreenDirectionsAndConstantScreenSize) {
    Vec3d R, U;
    screenRightUp(eulerRotation(Vec3d(0, 0, 0)), R, U);
    expectVecNear(R, Vec3d(1, 0, 0));
    expectVecNear(U, Vec3d(0, 1, 0));
    double near = 0, far = 0;
    ASSERT_TRUE(handleSize(Mat4d::translation(Vec3d(0, 0, -10)), Pnt3d(0, 0, 0), near));
    ASSERT_TRUE(handleSize(Mat4d::translation(Vec3d(0, 0, -20)), Pnt3d(0, 0, 0), far));
    EXPECT_NEAR(near, 1.0, 1e-12);
    EXPECT_NEAR(far, 2.0, 1e-12);
    double size = 5.0;
    EXPECT_FALSE(handleSize(Mat4d::zero(), Pnt3d(0, 0, 0), size));
    EXPECT_EQ(size, 5.0);
}

TEST(ScreenLineStep, MeasuresOnlyMotionAlongTheAxisImage) {
    double t = -1;
    ASSERT_TRUE(screenLineStep({100, 100}, {120, 100}, {130, 50}, {170, 90}, t));
    EXPECT_NEAR(t, 2.0, 1e-12);  // 40 pixels along an image of 20 pixels per unit
    ASSERT_TRUE(screenLineStep({100, 100}, {120, 100}, {130, 50}, {130, 90}, t));
    EXPECT_EQ(t, 0.0);  // perpendicular motion does not move
    // an axis pointing straight at the camera has no image to measure against
    EXPECT_FALSE(screenLineStep({100, 100}, {100, 100 + 1e-7}, {0, 0}, {50, 50}, t));
}

TEST(ScaleFactors, UniformScaleInAViewport) {
    const Mat2i view(0, 0, 640, 480);
    EXPECT_NEAR(uniformScaleFactor({100, 100}, {164, 100}, view), 1.1, 1e-15);
    EXPECT_NEAR(uniformScaleFactor({164, 100}, {100, 100}, view), 0.9, 1e-15);
    // 30 right and 40 down: on balance down, so it shrinks by 50 / 640
    EXPECT_NEAR(uniformScaleFactor({100, 100}, {130, 60}, view), 1 - 50.0 / 640, 1e-15);
    // the larger side counts also when it is the height
    EXPECT_NEAR(uniformScaleFactor({0, 0}, {0, 80}, Mat2i(0, 0, 400, 800)), 1.1, 1e-15);
}

TEST(ScaleFactors, NeverReachZeroOrBelow) {
    const Mat2i view(0, 0, 640, 480);
    EXPECT_EQ(uniformScaleFactor({700, 0}, {0, 0}, view), MinimumScaleFactor);
    EXPECT_EQ(uniformScaleFactor({640, 0}, {0, 0}, view), MinimumScaleFactor);
    EXPECT_EQ(boundedScaleFactor(-3.0), MinimumScaleFactor);
    EXPECT_EQ(boundedScaleFactor(0.5), 0.5);
    // a camera whose viewport was never written has no size to measure against
    EXPECT_EQ(uniformScaleFactor({0, 0}, {50, 0}, Mat2i()), 1.0);
}

TEST(Rotation, FreeRotationHalfAngleFollowsThePointer) {
    double half = 0;
    // from right of the centre to above it: counter-clockwise on the screen (y up)
    ASSERT_TRUE(freeRotationHalfAngle({0, 0}, {10, 0}, {0, 10}, half));
    EXPECT_NEAR(half, -M_PI / 4, 1e-12);
    ASSERT_TRUE(freeRotationHalfAngle({0, 0}, {0, 10}, {10, 0}, half));
    EXPECT_NEAR(half, M_PI / 4, 1e-12);
    EXPECT_FALSE(freeRotationHalfAngle({5, 5}, {5, 5}, {10, 0}, half));
    EXPECT_FALSE(freeRotationHalfAngle({5, 5}, {10, 0}, {5, 5}, half));
    EXPECT_EQ(angleFromCosine(1.0000001), 0.0);
    EXPECT_EQ(angleFromCosine(-1.0000001), M_PI);
}

TEST(Rotation, DragRotationIsRightHanded) {
    const Mat4d r = dragRotation(Vec3d(0, 0, 1), M_PI / 4);
    expectPntNear(applied(r, Pnt3d(1, 0, 0)), Pnt3d(0, 1, 0), 1e-15);
    expectMatNear(dragRotation(Vec3d(0, 0, 0), 0.0), Mat4d::identity());
}

TEST(Rotation, AxisRotationFollowsThePointerSeenFromTheCamera) {
    // Camera above the xy plane; the pointer turns counter-clockwise on the screen from the
    // image of +x to the image of +y. The target must turn the same way: +x to +y.
    const CameraView cam = cameraLookingDownZ(Pnt3d(0, 0, 10));
    const Pnt3d c(0, 0, 0), E(0, 0, 10), p0(1, 0, 0), p1(0, 1, 0);
    const Vec3d D(0, 0, 1);
    const double turn = screenTurn(cam.screen(c), cam.screen(p0), cam.screen(p1));
    double half = 0;
    ASSERT_TRUE(axisRotationHalfAngle(c, D, E, p0, p1, turn, half));
    expectPntNear(applied(dragRotation(D, half), Pnt3d(1, 0, 0)), Pnt3d(0, 1, 0), 1e-12);
    // seen from below the same pointer motion turns the other way
    ASSERT_TRUE(axisRotationHalfAngle(c, D, Pnt3d(0, 0, -10), p0, p1, turn, half));
    expectPntNear(applied(dragRotation(D, half), Pnt3d(1, 0, 0)), Pnt3d(0, -1, 0), 1e-12);
}

TEST(Rotation, AxisRotationPointsAreCarriedOntoThePlane) {
    // p0 and p1 above the plane: their lines of sight from the eye meet the plane further out.
    double half = 0;
    ASSERT_TRUE(axisRotationHalfAngle({0, 0, 0}, {0, 0, 1}, {0, 0, 10}, {1, 0, 5}, {0, 1, 5}, -1, half));
    EXPECT_NEAR(std::fabs(half), M_PI / 4, 1e-12);
    // a line of sight parallel to the plane has no meeting point
    EXPECT_FALSE(axisRotationHalfAngle({0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {1, 0, 5}, {0, 1, 0}, 1, half));
    EXPECT_FALSE(axisRotationHalfAngle({0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, 1, half));
}

}  // namespace
