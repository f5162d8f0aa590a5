/*
 * Tests the ConstraintAim and Locator scene nodes through SceneTest's command runner. A
 * ConstraintAim turns its pos and target plugs into the axes x, y and z, the angles rx, ry and rz,
 * and the matrix mat, with the same numbers as AimFrame's worked cases. The camera test wires an
 * aim between a camera's Transform and a locator. The rotation it feeds back must point the
 * camera's -Z at the locator. The Locator tests check that its position and matrices follow its
 * parent Transform, and which render modes draw it.
 */
#include "SceneTestSupport.h"

#include "support/GLTestContext.h"
#include "MatrixExpect.h"
#include "graph/Plug.h"
#include "scene/EulerRotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Names = std::vector<std::string>;

class AimConstraint : public SceneTest {};

TEST_F(AimConstraint, OutputsOfTheWorkedCases) {
    DagNode* aim = run("new -type ConstraintAim -path :");
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->parent(), root);  // no transform of its own
    // With only pos set, the results match AimFrame's first case with the target at the origin.
    aim->setPnt3d("pos", Pnt3d(0, -5, 5));
    const double h = std::sqrt(0.5);
    expectVecNear(aim->getVec3d("z"), Vec3d(0, -h, h), 1e-15);
    expectVecNear(aim->getVec3d("y"), Vec3d(0, h, h), 1e-15);
    expectVecNear(aim->getVec3d("x"), Vec3d(1, 0, 0), 1e-15);
    EXPECT_NEAR(aim->getDouble("rx"), -45, 1e-12);
    EXPECT_NEAR(aim->getDouble("ry"), 0, 1e-12);
    EXPECT_NEAR(aim->getDouble("rz"), 0, 1e-12);

    // Eye (5,0,0) is AimFrame's second case: angles (-90, 0, -90).
    aim->setPnt3d("pos", Pnt3d(5, 0, 0));
    EXPECT_NEAR(aim->getDouble("rx"), -90, 1e-12);
    EXPECT_NEAR(aim->getDouble("ry"), 0, 1e-12);
    EXPECT_NEAR(aim->getDouble("rz"), -90, 1e-12);
    // The matrix on "mat" must be exactly the rotation rebuilt from the three angle plugs.
    expectMatNear(eulerRotation(Vec3d(aim->getDouble("rx"), aim->getDouble("ry"), aim->getDouble("rz"))),
                  aim->getMat4d("mat"), 1e-12);

    // Pos and target are now both (5,0,0), which is AimFrame's third case: angles (-90, 0, 0).
    aim->setPnt3d("target", Pnt3d(5, 0, 0));  // eye on the target: no message, finite angles
    EXPECT_NEAR(aim->getDouble("rx"), -90, 1e-12);
    EXPECT_NEAR(aim->getDouble("ry"), 0, 1e-12);
    EXPECT_NEAR(aim->getDouble("rz"), 0, 1e-12);
}

// The camera rig that "newcamera" builds: moving the locator re-aims the camera.
TEST_F(AimConstraint, CameraRigLooksAtTheLocator) {
    DagNode* camera = run("new -type Camera -path :");
    DagNode* locator = run("new -type Locator -path :");
    DagNode* aim = run("new -type ConstraintAim -path :");
    // The camera's transform is its parent; the eye is set 5 up in y at the next line.
    DagNode* cameraTransform = camera->parent();
    cameraTransform->setDouble("ty", 5);
    DagNode::connect(aim, "signal", camera, "constraintAim");
    // The transform's translation feeds the aim while, below, the aim's angles feed the same
    // transform's rotation.
    DagNode::connect(cameraTransform, "t", aim, "pos");
    DagNode::connect(locator, "pos", aim, "target");
    for (const char* angle : {"rx", "ry", "rz"}) DagNode::connect(aim, angle, cameraTransform, angle);

    // For each locator place, reading matParent pulls the chain, and the camera's -Z must point
    // from (0,5,0) to the target.
    for (const Pnt3d& target : {Pnt3d(0, 0, 0), Pnt3d(3, -1, 2), Pnt3d(-4, 1, -6)}) {
        locator->parent()->setDouble("tx", target.x);
        locator->parent()->setDouble("ty", target.y);
        locator->parent()->setDouble("tz", target.z);
        const Mat4d world = camera->getMat4d("matParent");
        Vec3d view(0, 0, -1);
        world.applyVector(view);
        expectVecNear(view, (target - Pnt3d(0, 5, 0)).normalized(), 1e-12);
        expectPntNear(camera->getPnt3d("eye"), Pnt3d(0, 5, 0), 1e-12);
    }
}

class LocatorNode : public SceneTest {};

TEST_F(LocatorNode, PositionAndFrame) {
    // The locator's pos follows its parent Transform's translation, and its child matrix equals
    // its parent matrix.
    DagNode* locator = run("new -type Locator -path :");
    locator->parent()->setDouble("tx", 2);
    EXPECT_EQ(locator->getPnt3d("pos"), Pnt3d(2, 0, 0));
    expectMatNear(locator->getMat4d("matChild"), locator->getMat4d("matParent"), 0);
    expectMatNear(locator->getMat4d("imatParent"), Mat4d::translation(Vec3d(-2, 0, 0)), 0);

    // Scaling z to zero makes the parent matrix singular.
    run("set -path :Transform1.sz -value 0");
    ::testing::internal::CaptureStderr();
    // The inverse still reads as the earlier translation by (-2,0,0), and "Singular matrix" is
    // written to stderr.
    expectMatNear(locator->getMat4d("imatParent"), Mat4d::translation(Vec3d(-2, 0, 0)), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
}

TEST_F(LocatorNode, FinalRenderDrawsNeitherTheLocatorNorItsChildren) {
    SKIP_WITHOUT_GL();
    DagNode* locator = run("new -type Locator -path :");
    const std::string path(locator->path().c_str());
    run("new -type Recorder -path " + path);
    GLTestContext::resetMatrices();
    // Clears the log, sets and signals render mode on the root, then collects pick hits while the
    // locator's transform updates renderOut.
    auto pass = [&](int mode) {
        stubLog().clear();
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        return GLTestContext::pickHits([&] { locator->parent()->update("renderOut"); });
    };
    // the cross, then the recorder inside the locator's names
    const std::vector<std::vector<unsigned>> drawn = {{0, 52, 1, 0, 79, 0}, {0, 52, 1, 0, 79, 0, 0, 9114, 0}};
    EXPECT_EQ(pass(0), drawn);
    EXPECT_EQ(logged("draw "), Names{"Recorder0"});
    // Mode 2 gives neither hits nor a draw of the recorder.
    EXPECT_TRUE(pass(2).empty());
    EXPECT_TRUE(logged("draw ").empty());
}

}  // namespace
