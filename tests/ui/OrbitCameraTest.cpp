#include "ui/GLViewState.h"
#include "ui/Trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An orbit camera over a hand-made viewport whose matrices are the camera's own view, as the
// last paint would have read them back.
class OrbitCameraTest : public ::testing::Test {
protected:
    OrbitCameraTest() : view(&state) { resize(400, 400); }

    void resize(int w, int h) {
        state.viewport = Mat2i(0, 0, w, h);
        view.updateAspect();
        paint();
    }
    void paint() {
        state.projection = view.perspectiveMatrix();
        state.modelview = view.viewMatrix();
    }
    // The window pixel of a view point (x to the right, y downwards).
    PointerState at(double vx, double vy, Qt::MouseButtons buttons = Qt::LeftButton) const {
        const Pnt3d w = view.toWindow(vx, vy);
        return PointerState(w.x, w.y, buttons);
    }
    // A press at from, then one move to each point in turn, with the views' matrices refreshed
    // between moves as the viewport's redraws do.
    void drag(const PointerState& from, std::initializer_list<PointerState> moves) {
        view.mousePress(from);
        PointerState last = from;
        for (const PointerState& next : moves) {
            view.mouseMove(last, next);
            paint();
            last = next;
        }
    }
    static Pnt3d transformed(const Mat4d& m, const Pnt3d& p) {
        Pnt3d q = p;
        m.apply(q);
        return q;
    }
    bool viewIsFinite() const {
        const double values[] = {view.orientation.w, view.orientation.x, view.orientation.y,
                                 view.orientation.z, view.centre.x, view.centre.y, view.centre.z,
                                 view.roll, view.distance, view.zNear, view.zFar};
        for (double v : values)
            if (!std::isfinite(v)) return false;
        return true;
    }

    GLViewState state;
    Trackball view;
};

void expectNear(const Pnt3d& a, const Pnt3d& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(OrbitCameraTest, AspectValuesAndViewUnitsFollowTheWindowShape) {
    EXPECT_DOUBLE_EQ(view.extentX, 1.0);
    EXPECT_DOUBLE_EQ(view.extentY, 1.0);
    EXPECT_DOUBLE_EQ(view.scale, 1.0);
    expectNear(view.toView(0, 0), Pnt3d(-1, -1, 0));
    expectNear(view.toView(400, 400), Pnt3d(1, 1, 0));

    resize(800, 400);
    EXPECT_DOUBLE_EQ(view.extentX, 1.0);
    EXPECT_DOUBLE_EQ(view.extentY, 0.5);
    EXPECT_DOUBLE_EQ(view.scale, 0.5);
    expectNear(view.toView(0, 0), Pnt3d(-2, -1, 0));
    expectNear(view.toView(800, 400), Pnt3d(2, 1, 0));
    // The guide circles: 110 and 170 pixels.
    EXPECT_NEAR(view.toWindow(view.innerRadius, 0).x - 400.0, 110.0, 1e-9);
    EXPECT_NEAR(view.toWindow(view.outerRadius, 0).x - 400.0, 170.0, 1e-9);

    resize(300, 600);
    EXPECT_DOUBLE_EQ(view.extentX, 0.5);
    EXPECT_DOUBLE_EQ(view.extentY, 1.0);
    expectNear(view.toView(150, 0), Pnt3d(0, -2, 0));
}

TEST_F(OrbitCameraTest, AnEmptyWindowGivesNoNaN) {
    resize(0, 0);
    EXPECT_TRUE(std::isfinite(view.scale));
    EXPECT_TRUE(std::isfinite(view.toView(0, 0).x));
    EXPECT_TRUE(std::isfinite(view.perspectiveMatrix()[0]));
}

TEST_F(OrbitCameraTest, StartViewLooksDownFromTenUnitsAbove) {
    const Mat4d m = view.viewMatrix();
    // The start orientation is a full turn about a zero axis: no rotation at all.
    expectNear(transformed(m, Pnt3d(0, 0, 0)), Pnt3d(0, 0, -10));
    expectNear(transformed(m, Pnt3d(1, 2, 3)), Pnt3d(1, 2, -7));
}

TEST_F(OrbitCameraTest, ViewMatrixTurnsByTheOrientationThenRollsAndBacksOff) {
    // 90 degrees about z, as a unit quaternion.
    const double h = std::sqrt(0.5);
    view.orientation = Quaternion(h, 0, 0, h);
    expectNear(transformed(view.viewMatrix(), Pnt3d(1, 0, 0)), Pnt3d(0, 1, -10));

    view.roll = 90.0;
    expectNear(transformed(view.viewMatrix(), Pnt3d(1, 0, 0)), Pnt3d(1, 0, -10));

    view.centre = Pnt3d(2, 3, 4);
    view.distance = 5.0;
    expectNear(transformed(view.viewMatrix(), Pnt3d(2, 3, 4)), Pnt3d(0, 0, -5));

    // Any unit orientation: the matrix rotates as the quaternion does.
    view = Trackball(&state);
    const Quaternion q(0.5, 0.5, -0.5, 0.5);
    view.orientation = q;
    const Vec3d p(0.3, -1.2, 2.5);
    const Vec3d expected = q.rotate(p);
    expectNear(transformed(view.viewMatrix(), Pnt3d(p)), Pnt3d(expected.x, expected.y, expected.z - 10.0));
}

TEST_F(OrbitCameraTest, PerspectiveIsThatOfAFiftyDegreeLens) {
    resize(800, 400);
    const Mat4d p = view.perspectiveMatrix();
    const double f = 1.0 / std::tan(25.0 / Trackball::degreesPerRadian);
    EXPECT_NEAR(p(0, 0), f / 2.0, 1e-12);
    EXPECT_NEAR(p(1, 1), f, 1e-12);
    EXPECT_NEAR(p(2, 2), -(100.0 + 0.01) / (100.0 - 0.01), 1e-12);
    EXPECT_NEAR(p(2, 3), -2.0 * 100.0 * 0.01 / (100.0 - 0.01), 1e-12);
    EXPECT_DOUBLE_EQ(p(3, 2), -1.0);
    EXPECT_DOUBLE_EQ(p(3, 3), 0.0);
}

TEST_F(OrbitCameraTest, ResetRestoresTheStartViewButNotTheGuides) {
    view.orientation = Quaternion(0, 1, 0, 0);
    view.centre = Pnt3d(1, 2, 3);
    view.roll = 30;
    view.distance = -4;
    view.zNear = 1;
    view.zFar = 2;
    view.innerRadius = 0.4;
    view.pointerRadius = 0.7;
    view.dragMode = Trackball::Rotate;
    view.reset();
    EXPECT_EQ(view.orientation.w, 1.0);
    EXPECT_EQ(view.orientation.x, 0.0);
    EXPECT_EQ(view.centre, Pnt3d(0, 0, 0));
    EXPECT_EQ(view.roll, 0.0);
    EXPECT_EQ(view.distance, 10.0);
    EXPECT_EQ(view.zNear, 0.01);
    EXPECT_EQ(view.zFar, 100.0);
    EXPECT_EQ(view.innerRadius, 0.4);
    EXPECT_EQ(view.pointerRadius, 0.7);
    EXPECT_EQ(view.dragMode, Trackball::Rotate);
}

TEST_F(OrbitCameraTest, FirstMoveChoosesTheStepByButtonAndRadius) {
    // Radii that pixels reach exactly, so the boundaries can be tried.
    view.innerRadius = 0.5;
    view.outerRadius = 0.75;
    struct Case {
        Qt::MouseButtons buttons;
        double r;
        int mode;
    };
    const Case cases[] = {
        {Qt::LeftButton, 0.3, Trackball::Rotate},
        {Qt::LeftButton, 0.5, Trackball::Rotate},
        {Qt::LeftButton, 0.6, Trackball::RollOrPan},
        {Qt::LeftButton, 0.75, Trackball::RollOrPan},
        {Qt::LeftButton, 0.9, Trackball::ZoomOrDolly},
        {Qt::MiddleButton, 0.5, Trackball::RollOrPan},
        {Qt::MiddleButton, 0.75, Trackball::ZoomOrDolly},
        {Qt::LeftButton | Qt::MiddleButton, 0.3, Trackball::Undecided},
        {Qt::RightButton, 0.3, Trackball::Undecided},
    };
    for (const Case& c : cases) {
        view.reset();
        paint();
        drag(at(0, 0, c.buttons), {at(c.r, 0, c.buttons)});
        EXPECT_EQ(view.dragMode, c.mode) << "r " << c.r << " buttons " << int(c.buttons);
        EXPECT_NEAR(view.pointerRadius, c.r, 1e-9);
    }
}

TEST_F(OrbitCameraTest, TheStepStaysFixedForTheWholeDrag) {
    // Starts inside the inner circle, then leaves it: still rotating.
    drag(at(0.1, 0.1), {at(0.3, 0.1), at(0.7, 0.1), at(0.95, 0.1)});
    EXPECT_EQ(view.dragMode, Trackball::Rotate);
    EXPECT_EQ(view.distance, 10.0);
    EXPECT_EQ(view.roll, 0.0);
}

TEST_F(OrbitCameraTest, ZoomMovesTheEyeByHalfTheDistanceToTheNearPlanePerUnit) {
    drag(at(0.9, 0), {at(0.9, 1.0)});
    // The near-plane centre lies 9.99 from the pivot.
    EXPECT_NEAR(view.distance, 10.0 - 4.995, 1e-9);
    // No lower bound: the eye may pass the pivot.
    view.reset();
    paint();
    drag(at(0.9, 0), {at(0.9, 3.0)});
    EXPECT_LT(view.distance, 0.0);
    EXPECT_EQ(view.dragMode, Trackball::ZoomOrDolly);
    // The clipping range follows the distance of the near-plane centre from the pivot, and
    // zFar never drops below 10.
    EXPECT_GT(view.zNear, 0.0);
    EXPECT_GE(view.zFar, 10.0);
}

TEST_F(OrbitCameraTest, ClippingFollowsTheFirstMove) {
    drag(at(0, 0), {at(0.1, 0)});
    EXPECT_NEAR(view.zNear, 0.0999, 1e-9);
    EXPECT_NEAR(view.zFar, 99.9, 1e-7);

    view.reset();
    view.distance = 0.5;
    paint();
    drag(at(0, 0, Qt::RightButton), {at(0.1, 0, Qt::RightButton)});
    EXPECT_NEAR(view.zNear, (0.5 - 0.01) / 100.0, 1e-9);
    EXPECT_EQ(view.zFar, 10.0);
}

TEST_F(OrbitCameraTest, RollTurnsAboutTheViewingAxisAndSkipsTheCentre) {
    // A quarter turn of the pointer about the centre: the step is its sine, one radian.
    drag(at(0.7, 0), {at(0, 0.7)});
    EXPECT_NEAR(view.roll, Trackball::degreesPerRadian, 1e-9);

    // A pointer exactly at the centre has no direction: no step, no NaN.
    const double before = view.roll;
    view.mouseMove(at(0.7, 0), at(0, 0));
    EXPECT_EQ(view.roll, before);
    EXPECT_TRUE(viewIsFinite());
}

TEST_F(OrbitCameraTest, PanMovesThePivotAcrossAndDollyAlongTheViewingAxis) {
    drag(at(0.1, 0, Qt::MiddleButton), {at(0.3, 0.1, Qt::MiddleButton)});
    EXPECT_EQ(view.dragMode, Trackball::RollOrPan);
    EXPECT_NE(view.centre.x, 0.0);
    EXPECT_NE(view.centre.y, 0.0);
    EXPECT_NEAR(view.centre.z, 0.0, 1e-9);

    view.reset();
    paint();
    drag(at(0.9, 0, Qt::MiddleButton), {at(0.9, 0.4, Qt::MiddleButton)});
    EXPECT_EQ(view.dragMode, Trackball::ZoomOrDolly);
    EXPECT_NEAR(view.centre.x, 0.0, 1e-12);
    EXPECT_NEAR(view.centre.y, 0.0, 1e-12);
    // Moving down moves the pivot forward, towards -z from an eye above the grid.
    EXPECT_NEAR(view.centre.z, -0.5 * 9.99 * 0.4, 1e-6);
    EXPECT_EQ(view.distance, 10.0);
}

TEST_F(OrbitCameraTest, RotateKeepsAUnitOrientationAndChangesIt) {
    drag(at(0.1, 0.05), {at(0.2, 0.1), at(0.25, -0.2), at(-0.3, 0.4)});
    EXPECT_TRUE(viewIsFinite());
    const Quaternion& q = view.orientation;
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-12);
    EXPECT_LT(q.w, 1.0 - 1e-9);
    EXPECT_EQ(view.centre, Pnt3d(0, 0, 0));
}

TEST_F(OrbitCameraTest, NoDragLeavesANaNInTheView) {
    const Qt::MouseButtons buttons[] = {Qt::LeftButton, Qt::MiddleButton};
    const double starts[] = {0.0, 0.2, 0.6, 0.95};
    for (Qt::MouseButtons b : buttons) {
        for (double s : starts) {
            view.reset();
            paint();
            drag(at(s, 0, b), {at(s, 0, b), at(-s, s, b), at(0, 0, b), at(2.0, -2.0, b), at(0, 0, b)});
            EXPECT_TRUE(viewIsFinite()) << "start " << s << " buttons " << int(b);
        }
    }
}

}  // namespace
