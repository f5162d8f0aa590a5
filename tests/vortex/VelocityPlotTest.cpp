/*
 * Tests of a VelocityPlot node made under a Transform: each test sets the grid count n, the
 * clock's dt and the fixture field's uniform twist, draws renderOut through GL feedback, and
 * checks the lines. The first four lines are the square's outline, and each further line is one
 * grid point's step over dt. fieldQueries tells the cached path from the direct sum.
 */
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "RingFixture.h"

#include "graph/Plug.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

class VelocityPlotTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        plot = run("new -type VelocityPlot -path :");
        ASSERT_NE(plot, nullptr);
        transform = plot->parent();
        // With n = 2 the grid is 2 by 2, so four steps follow the outline unless a test changes n.
        plot->setInt("n", 2);
        clock->setDouble("dt", 0.1);
        // Rotation about z (w = (0, 0, 1)) plus a drift v = (0, 0, 1).
        field->setTwistLog("uniform", TwistLog(0, 0, 1, 0, 0, 1));
    }
    GLFeedback drawn() {
        return GLFeedback::capture([this] { plot->update("renderOut"); });
    }

    DagNode* plot = nullptr;
    DagNode* transform = nullptr;
};

TEST_F(VelocityPlotTest, SitsUnderItsTransformAndFollowsTheClock) {
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->typeName(), String("Transform"));
    EXPECT_EQ(plot->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(plot->plug("f")->inputNode(), clock);
    EXPECT_EQ(plot->getDouble("dt"), 0.1);
    EXPECT_EQ(plot->getInt("n"), 2);
}

TEST_F(VelocityPlotTest, EachGridPointGetsOneStraightStepOfTheCachedField) {
    SKIP_WITHOUT_GL();
    transform->setDouble("sx", 0.5);  // well inside the view volume, so nothing is clipped
    transform->setDouble("sy", 0.5);
    const GLFeedback view = drawn();
    ASSERT_EQ(view.lines.size(), 4u + 4u);  // the outline, then one segment per grid point
    // With sx = 0.5 the square spans 0 to 0.5, so the outline's second line starts at (0.5, 0, 0).
    expectPointNear(view.lines[1][0], Pnt3d(0.5, 0, 0), 1e-6);
    const Pnt3d corners[4] = {Pnt3d(0, 0, 0), Pnt3d(0, 0.5, 0), Pnt3d(0.5, 0, 0), Pnt3d(0.5, 0.5, 0)};
    for (int k = 0; k < 4; ++k) {
        const Pnt3d& p = corners[k];
        expectPointNear(view.lines[4 + k][0], p, 1e-6);
        // The velocity at p is w × p + v = (-p.y, p.x, 1). For corner (0.5, 0.5, 0) and dt 0.1,
        // the step ends at (0.45, 0.55, 0.1).
        expectPointNear(view.lines[4 + k][1], p + Vec3d(-p.y, p.x, 1) * 0.1, 1e-6);
    }
    EXPECT_EQ(fieldQueries(), 4);
    for (std::size_t k = 0; k < view.lines.size(); ++k) {
        EXPECT_NEAR(view.lineColours[k].b, 1.0, 1e-3);  // unselected: blue
        EXPECT_NEAR(view.lineColours[k].r + view.lineColours[k].g, 0.0, 1e-3);
    }
}

TEST_F(VelocityPlotTest, DirectSumAndDefaultGridAndZeroStep) {
    SKIP_WITHOUT_GL();
    plot->setBool("cached", false);
    plot->setInt("n", 16);
    clock->setDouble("dt", 0.0);
    const GLFeedback view = drawn();
    EXPECT_EQ(fieldQueries(), 0);  // the direct sum ("p", "rlog") was asked instead
    ASSERT_EQ(view.lines.size(), 4u + 256u);
    // With dt = 0, each step's end equals its start.
    for (std::size_t k = 4; k < view.lines.size(); ++k) expectPointNear(view.lines[k][0], view.lines[k][1], 1e-7);
}

TEST_F(VelocityPlotTest, MovingTheTransformMovesSquareAndSamplesAndBrokenFieldsDrawNoStep) {
    SKIP_WITHOUT_GL();
    transform->setDouble("tx", -0.5);
    transform->setDouble("sx", 0.5);
    transform->setDouble("sy", 0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN in the twist leaves every one of the four steps with zero length.
    field->setTwistLog("uniform", TwistLog(0, 0, 0, nan, 0, 0));
    const GLFeedback view = drawn();
    ASSERT_EQ(view.lines.size(), 8u);
    expectPointNear(view.lines[0][0], Pnt3d(-0.5, 0, 0), 1e-6);
    // With tx = -0.5, the grid point that sat at (0.5, 0.5) now lands at (0, 0.5).
    expectPointNear(view.lines[4 + 3][0], Pnt3d(0, 0.5, 0), 1e-6);
    for (std::size_t k = 4; k < 8; ++k) expectPointNear(view.lines[k][0], view.lines[k][1], 1e-7);
}

// Each grid point is one field query per drawing: a grid typed by hand is bounded.
TEST_F(VelocityPlotTest, TheGridIsBoundedWithOneWarning) {
    SKIP_WITHOUT_GL();
    // Both values are clamped to 128 per side, and over two passes the warning appears once while
    // the query count doubles.
    for (const char* n : {"3000", "2147483647"}) {
        run("set -path " + std::string(plot->path().c_str()) + ".n -value " + n);
        // fieldQueries returns a reference, so each value's count starts from zero.
        fieldQueries() = 0;
        ::testing::internal::CaptureStderr();
        for (int pass = 0; pass < 2; ++pass) {
            // Marking renderOut dirty makes each pass draw again and query the field.
            plot->plug("renderOut")->markDirty();
            plot->update("renderOut");
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fieldQueries(), 2 * 128 * 128) << n;
        EXPECT_EQ(errors, std::string("Warning: ") + plot->path().c_str() + ".n is " + n + "; 128 is used.\n");
    }
}

TEST_F(VelocityPlotTest, SingularPlacementKeepsTheLastInverse) {
    transform->setDouble("tx", 2.0);
    const Mat4d before = plot->getMat4d("imatParent");
    EXPECT_DOUBLE_EQ(before[12], -2.0);
    // sx = 0 makes the placement singular, so reading imatParent reports it and keeps the previous
    // inverse, whose translation is -2.
    transform->setDouble("sx", 0.0);
    ::testing::internal::CaptureStderr();
    const Mat4d after = plot->getMat4d("imatParent");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Singular matrix"), std::string::npos);
    EXPECT_EQ(after, before);
}

}  // namespace
