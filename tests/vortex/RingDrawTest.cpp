/*
 * Checks the OpenGL drawing of a vortex ring laid on a circle of radius 0.5 by capturing the lines
 * and points emitted while its renderOut plug updates. The drawn helper sets the field's renderIn
 * mode, dirties renderOut and records that update, so each call draws afresh. Tests compare
 * counts, endpoints, colours and alphas of captured lines with the ring's sample arrays, selection
 * and presence, and one test checks picking names. Every test skips when no GL context is
 * available.
 */
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "RingFixture.h"

#include "graph/Plug.h"

namespace {

class RingDrawTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        ring = newRing();
        makeCircle(ring, Pnt3d(0, 0, 0), 0.5);
    }
    GLFeedback drawn(int mode) {
        field->setInt("renderIn", mode);
        // Dirtying first makes every call redraw, even when an earlier call already left the plug
        // clean.
        ring->plug("renderOut")->markDirty();  // as the viewport's every paint does
        return GLFeedback::capture([this] { ring->update("renderOut"); });
    }

    NVortexRing* ring = nullptr;
};

TEST_F(RingDrawTest, TextureLoopAndPinchLineInTheViewModes) {
    SKIP_WITHOUT_GL();
    const GLFeedback view = drawn(0);
    ASSERT_EQ(view.lines.size(), 25u);  // 24 texture segments and the red pinch line
    EXPECT_TRUE(view.points.empty());
    expectPointNear(view.lines[0][0], ring->getPnt3dArray("textureSamples")[0], 1e-5);
    const std::vector<int> pinch = ring->getIntArray("strangling");
    // The pinch line starts at the motion sample indexed by the first strangling entry.
    expectPointNear(view.lines[24][0], ring->getPnt3dArray("motionSamples")[pinch[0]], 1e-5);
    // Mode 1 draws the same 25 lines as mode 0.
    EXPECT_EQ(drawn(1).lines.size(), 25u);
}

TEST_F(RingDrawTest, MotionLoopShowsItsSamplesAndThePaddle) {
    SKIP_WITHOUT_GL();
    ring->setBool("displayTexture", false);
    ring->setVec3d("paddle", Vec3d(0, 0, 0.25));
    ring->setDouble("paddleAmount", 1.0);
    const GLFeedback view = drawn(0);
    EXPECT_EQ(view.points.size(), 12u);
    ASSERT_EQ(view.lines.size(), 14u);  // 12 loop segments, the pinch, the paddle
    expectPointNear(view.lines[13][1], Pnt3d(0, 0, 0.25), 1e-5);
    ring->setBool("split", false);
    // With split off, the pinch and paddle lines go and only the 12 loop segments remain.
    EXPECT_EQ(drawn(0).lines.size(), 12u);
}

void expectColour(const Rgb3d& actual, const Rgb3d& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3);
    EXPECT_NEAR(actual.g, expected.g, 1e-3);
    EXPECT_NEAR(actual.b, expected.b, 1e-3);
}

TEST_F(RingDrawTest, ColourFollowsSelectionAndAlphaFollowsPresence) {
    SKIP_WITHOUT_GL();
    ring->setDouble("t", 0.1);  // presence 0.5 while fading in
    ring->setVec3d("paddle", Vec3d(0, 0, 0.25));
    ring->setDouble("paddleAmount", 1.0);
    const struct {
        int sel;
        Rgb3d colour;
    } cases[] = {{0, Rgb3d(0, 0.25, 1)}, {1, Rgb3d(1, 0, 0.5)}, {2, Rgb3d(1, 0.5, 0)}};
    for (const auto& c : cases) {
        ring->setInt("sel", c.sel);
        const GLFeedback view = drawn(0);
        // 24 texture segments, the pinch and the paddle.
        ASSERT_EQ(view.lines.size(), 26u);
        expectColour(view.lineColours[0], c.colour);
        EXPECT_NEAR(view.lineAlphas[0], 0.5, 1e-3);
        expectColour(view.lineColours[24], Rgb3d(1, 0, 0));  // the pinch
        EXPECT_NEAR(view.lineAlphas[24], 0.5, 1e-3);
        expectColour(view.lineColours[25], Rgb3d(0, 0, 0));  // the paddle
    }
}

TEST_F(RingDrawTest, FinalRenderDrawsNothingButStillSignals) {
    SKIP_WITHOUT_GL();
    // Mode 2 emits no geometry, yet the update still cleans renderOut.
    const GLFeedback final = drawn(2);
    EXPECT_TRUE(final.lines.empty());
    EXPECT_TRUE(final.points.empty());
    EXPECT_FALSE(ring->plug("renderOut")->isDirty());
}

TEST_F(RingDrawTest, RingIsPickedUnderItsOwnNames) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    field->setInt("renderIn", 1);
    const auto hits = GLTestContext::pickHits([this] { ring->update("renderOut"); });
    ASSERT_FALSE(hits.empty());
    // The first hit's name stack is 0, 60, then the ring's own index.
    EXPECT_EQ(hits[0], (std::vector<unsigned>{0, 60, unsigned(ring->index())}));
}

}  // namespace
