/*
 * Tests of the SmokeGrid node made with the New command in the fixture's default scene: its name,
 * its parent and wiring, the fact that stepping it leaves the particles alone, and the sphere it
 * draws and the pick names it pushes under OpenGL.
 */
#include "SmokeSceneFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "smoke/NSmokeGrid.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class SmokeGrid : public SmokeSceneTest {};

TEST_F(SmokeGrid, NewMakesAGridThatFollowsClockAndRootAndDoesNothingWhenStepped) {
    DagNode* grid = run("new -type SmokeGrid -path :");
    ASSERT_NE(grid, nullptr) << lastErrors;
    EXPECT_EQ(std::string(grid->name().c_str()), "SmokeGrid0");
    EXPECT_EQ(grid->parent(), root);
    // Exactly four plugs: f comes from the clock, renderIn from the root, and there is no sel
    // plug.
    EXPECT_EQ(grid->dataBlock()->plugs().size(), 4u);
    EXPECT_EQ(grid->plug("f")->inputNode(), clock);
    EXPECT_EQ(grid->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(grid->plug("sel"), nullptr);
    // The scene's step passes it by; pulled by hand, its step changes nothing.
    list() = {particle(Pnt3d(0, 0, 0))};
    stepTo(3);
    // After the scene steps to frame 3, pulling the grid's update by hand shows that f follows the
    // clock and that the single particle is still there.
    grid->update("update");
    EXPECT_EQ(grid->getInt("f"), 3);
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(SmokeGrid, ItDrawsAUnitSphereInEveryModeInsideItsOwnPickNames) {
    SKIP_WITHOUT_GL();
    DagNode* grid = run("new -type SmokeGrid -path :");
    ASSERT_NE(grid, nullptr);
    const auto drawIn = [&](int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
    };
    // In each of render modes 0, 1 and 2 the captured feedback must hold more than 100 polygons,
    // none with a corner beyond radius 1 (to 1e-5).
    for (int mode : {0, 1, 2}) {
        drawIn(mode);
        const GLFeedback sphere = GLFeedback::capture([&] { grid->update("renderOut"); });
        ASSERT_GT(sphere.polygons.size(), 100u) << mode;
        for (const auto& polygon : sphere.polygons)
            for (const Pnt3d& corner : polygon) EXPECT_LE((corner - Pnt3d(0, 0, 0)).length(), 1.0 + 1e-5);
    }
    GLTestContext::resetMatrices();
    drawIn(1);
    const auto hits = GLTestContext::pickHits([&] { grid->update("renderOut"); });
    // One hit whose name stack reads 0, NSmokeGrid::id, 0, and afterwards the name stack is back
    // at depth 0, so drawing pops every name it pushes.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (std::vector<unsigned>{0, unsigned(NSmokeGrid::id), 0}));
    GLint depth = -1;
    glGetIntegerv(GL_NAME_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

}  // namespace
