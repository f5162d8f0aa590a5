#include "ObstacleFixture.h"

#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "vortex/PlugObstacleVortex.h"

namespace {

GLFeedback drawn(DagNode* obstacle) {
    obstacle->plug("renderOut")->markDirty();  // as the viewport's every paint does
    return GLFeedback::capture([obstacle] { obstacle->update("renderOut"); });
}

// Besides the mesh (triangles), a stroke 0.1 long along every shed vortex whose strength is
// longer than 0.01, in the world; with "displayData" also the samples and centres as points,
// each boundary strength over one step and the twelve edges of the box.
TEST_F(ObstacleTest, DrawsShedVorticesAndOnRequestItsData) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    DagNode* obstacle = newObstacle(tetrahedron());
    obstacle->setDouble("radius", 0.2);
    obstacle->parent()->setDouble("sx", 0.5);
    obstacle->parent()->setDouble("sy", 0.5);
    obstacle->parent()->setDouble("sz", 0.5);
    auto& shed = *static_cast<PlugObstacleVortex::Vortices*>(obstacle->data("ovortex"));
    shed.push_back({Pnt3d(0.1, 0.2, 0.3), Vec3d(0, 2, 0), 1.0, 0.2});
    shed.push_back({Pnt3d(-0.1, 0.2, 0.3), Vec3d(0.01, 0, 0), 1.0, 0.2});

    const GLFeedback plain = drawn(obstacle);
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_NEAR((plain.lines[0][0] - Pnt3d(0.1, 0.2, 0.3)).length(), 0.0, 1e-5);
    EXPECT_NEAR((plain.lines[0][1] - Pnt3d(0.1, 0.3, 0.3)).length(), 0.0, 1e-5);
    EXPECT_TRUE(plain.points.empty());

    const std::size_t centres = obstacle->getPnt3dArray("ccentersWorld").size();
    obstacle->setVec3dArray("svorticesWorld", std::vector<Vec3d>(centres, Vec3d(0, 0, 0.24)));
    obstacle->setBool("displayData", true);
    const GLFeedback data = drawn(obstacle);
    EXPECT_EQ(data.points.size(), obstacle->getPnt3dArray("ssamples").size() + centres);
    EXPECT_EQ(data.lines.size(), 1u + centres + 12u);
    const Pnt3d c = obstacle->getPnt3dArray("ccentersWorld")[0];
    EXPECT_NEAR((data.lines[1][0] - c).length(), 0.0, 1e-5);
    EXPECT_NEAR((data.lines[1][1] - (c + Vec3d(0, 0, 0.01))).length(), 0.0, 1e-5);
}

}  // namespace
