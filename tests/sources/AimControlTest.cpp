#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "WindSceneFixture.h"

#include "graph/Plug.h"
#include "sources/NControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

class AimControlTest : public WindSceneTest {
protected:
    void SetUp() override {
        WindSceneTest::SetUp();
        control = run("new -type Control");
        ASSERT_NE(control, nullptr);
        // As "controlgenerator" wires it: the clock drives the frame and the step.
        DagNode* clock = node(":Clock0");
        DagNode::connect(clock, "f", control, "f");
        DagNode::connect(clock, "dt", control, "dt");
        clock->setDouble("dt", 1.0 / 24.0);
    }
    void setFrame(int f) { node(":Clock0")->setInt("f", f); }
    // Draws again even when nothing that the drawing depends on changed.
    void redraw() {
        control->plug("renderOut")->markDirty();
        control->update("renderOut");
    }

    DagNode* control = nullptr;
};

// About the default axis the frame is e1 = x, e2 = y: the aim is src + unit(r sin a, r k cos a, 1).
Pnt3d swayedAim(const Pnt3d& src, int f, double dt, double r, double k, double speed) {
    const double a = f * dt * speed;
    const double x = r * std::sin(a), y = r * k * std::cos(a);
    const double len = std::sqrt(x * x + y * y + 1.0);
    return Pnt3d(src.x + x / len, src.y + y / len, src.z + 1.0 / len);
}

void expectPntNear(const Pnt3d& actual, const Pnt3d& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

TEST_F(AimControlTest, StartsAsAChildOfTheRootWithNoTransformAbove) {
    EXPECT_EQ(control->parent(), root);
    EXPECT_EQ(control->typeId(), 61);
    EXPECT_EQ(control->plug("matParent"), nullptr);
}

TEST_F(AimControlTest, DstSwaysOnTheConeAtUnitDistanceFrameByFrame) {
    const Pnt3d src(1, -2, 0.5);
    control->setPnt3d("src", src);
    control->setDouble("flatness", 0.5);
    for (int f : {0, 1, 7, 25, 50, 51, -3}) {
        setFrame(f);
        const Pnt3d dst = control->getPnt3d("dst");
        expectPntNear(dst, swayedAim(src, f, 1.0 / 24.0, 0.125, 0.5, 3.0), "frame " + std::to_string(f));
        EXPECT_NEAR((dst - src).length(), 1.0, 1e-12);
    }
}

// Only the frame dirties the aim: an edit waits for the next frame change.
TEST_F(AimControlTest, EditsTakeEffectOnlyWhenTheFrameChanges) {
    setFrame(10);
    const Pnt3d before = control->getPnt3d("dst");
    control->setDouble("radius", 0.5);
    expectPntNear(control->getPnt3d("dst"), before, "same frame");
    setFrame(11);
    expectPntNear(control->getPnt3d("dst"), swayedAim(Pnt3d(0, 0, 0), 11, 1.0 / 24.0, 0.5, 1.0, 3.0), "next frame");
}

TEST_F(AimControlTest, FlatnessAndAxisCasesFollowTheFormula) {
    const double dt = 1.0 / 24.0;
    // Flatness 0: the aim swings in the plane of the axis and e1 only.
    control->setDouble("flatness", 0.0);
    setFrame(5);
    EXPECT_DOUBLE_EQ(control->getPnt3d("dst").y, 0.0);
    // A tilted axis: the aim stays on the cone about it.
    control->setDouble("flatness", 1.0);
    control->setVec3d("dstAxis", Vec3d(0, 2, 0));
    setFrame(6);
    const Pnt3d tilted = control->getPnt3d("dst");
    EXPECT_NEAR(tilted.y, 1.0 / std::sqrt(1.0 + 0.125 * 0.125), 1e-12);
    expectPntNear(tilted, NControl::aimPoint(6, dt, Pnt3d(0, 0, 0), Vec3d(0, 2, 0), 0.125, 1.0, 3.0), "tilted");
    // A zero axis: the aim falls on src +- z by the sign of cos a, or on src where it is 0.
    control->setVec3d("dstAxis", Vec3d(0, 0, 0));
    setFrame(0);
    expectPntNear(control->getPnt3d("dst"), Pnt3d(0, 0, 1), "cos a > 0");
    setFrame(20);  // a = 2.5 rad, cos a < 0
    expectPntNear(control->getPnt3d("dst"), Pnt3d(0, 0, -1), "cos a < 0");
    control->setDouble("radius", 0.0);
    setFrame(21);
    expectPntNear(control->getPnt3d("dst"), Pnt3d(0, 0, 0), "radius 0");
}

// A sway that is not a finite number (a hand-set radius, flatness or speed) aims along the
// axis instead, and says so once.
TEST_F(AimControlTest, ANonFiniteSwayAimsAlongTheAxis) {
    const double inf = std::numeric_limits<double>::infinity();
    control->setPnt3d("src", Pnt3d(1, 2, 3));
    for (const char* setting : {"radius", "flatness", "angleVelocity"})
        for (double value : {std::nan(""), inf, -inf, 1e308, -1e308}) {
            control->setDouble("radius", 0.125);
            control->setDouble("flatness", 1.0);
            control->setDouble("angleVelocity", 3.0);
            control->setDouble(setting, value);
            ::testing::internal::CaptureStderr();
            for (int f = 1; f <= 3; ++f) {
                setFrame(f);
                const Pnt3d dst = control->getPnt3d("dst");
                ASSERT_TRUE(std::isfinite(dst.x + dst.y + dst.z)) << setting << " " << value;
                EXPECT_NEAR((dst - Pnt3d(1, 2, 3)).length(), 1.0, 1e-9) << setting << " " << value;
            }
            const std::string errors = ::testing::internal::GetCapturedStderr();
            EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    control->setDouble("radius", std::nan(""));
    setFrame(4);
    EXPECT_EQ(control->getPnt3d("dst"), Pnt3d(1, 2, 4));
}

TEST_F(AimControlTest, DrawsOnePointAtDstUnderItsPickNameExceptInFinalRender) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    control->setDouble("radius", 0.0);
    control->setPnt3d("src", Pnt3d(0, 0, -0.5));
    setFrame(3);
    const GLFeedback shown = GLFeedback::capture([this] { redraw(); });
    ASSERT_EQ(shown.points.size(), 1u);
    expectPntNear(shown.points[0], Pnt3d(0, 0, 0.5), "point");
    const auto hits = GLTestContext::pickHits([this] { redraw(); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (std::vector<unsigned>{0u, 61u, 0u}));

    control->setInt("renderIn", 2);
    const GLFeedback hidden = GLFeedback::capture([this] { redraw(); });
    EXPECT_TRUE(hidden.points.empty());
    EXPECT_FALSE(control->plug("renderOut")->isDirty());
}

}  // namespace
