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

class ClockNode : public SceneTest {};

TEST_F(ClockNode, FreshValuesAndFrameAsDouble) {
    DagNode* clock = node(":Clock0");
    EXPECT_EQ(clock->getInt("sf"), 0);
    EXPECT_EQ(clock->getInt("ef"), 100);
    EXPECT_EQ(clock->getInt("f"), 0);
    EXPECT_EQ(clock->getDouble("fd"), 0.0);
    EXPECT_EQ(clock->getDouble("dt"), 1.0 / 24.0);
    EXPECT_EQ(clock->getDouble("efps"), 24.0);
    clock->setInt("f", 7);
    EXPECT_EQ(clock->getDouble("fd"), 7.0);
    clock->setInt("f", -3);
    EXPECT_EQ(clock->getDouble("fd"), -3.0);
}

TEST_F(ClockNode, SameFrameDirtiesNothing) {
    DagNode* clock = node(":Clock0");
    clock->setInt("f", 4);
    root->update("update");
    clock->getDouble("fd");
    DagNode* camera = node(":Transform0:Camera0");
    camera->getInt("f");
    clock->setInt("f", 4);
    EXPECT_FALSE(clock->plug("fd")->isDirty());
    EXPECT_FALSE(root->plug("update")->isDirty());
    EXPECT_FALSE(camera->plug("f")->isDirty());
    clock->setInt("f", 5);
    EXPECT_TRUE(clock->plug("fd")->isDirty());
    EXPECT_TRUE(root->plug("update")->isDirty());
    EXPECT_TRUE(camera->plug("f")->isDirty());
}

class TransformNode : public SceneTest {
protected:
    DagNode* makeTransform() { return run("new -type Transform -path :"); }
};

TEST_F(TransformNode, DefaultsAndTranslation) {
    DagNode* t = makeTransform();
    expectMatNear(t->getMat4d("mat"), Mat4d::identity(), 0);
    expectMatNear(t->getMat4d("matChild"), Mat4d::identity(), 0);
    t->setDouble("tx", 1);
    t->setDouble("ty", 2);
    t->setDouble("tz", 3);
    const Mat4d& mat = t->getMat4d("mat");
    EXPECT_EQ(mat[12], 1.0);
    EXPECT_EQ(mat[13], 2.0);
    EXPECT_EQ(mat[14], 3.0);
    EXPECT_EQ(t->getPnt3d("t"), Pnt3d(1, 2, 3));
}

TEST_F(TransformNode, RotationLayoutAndPivots) {
    DagNode* t = makeTransform();
    t->setDouble("rz", 90);
    const Mat4d rotate = t->getMat4d("rotate");
    EXPECT_NEAR(rotate[0], 6.123233995736766e-17, 1e-30);
    EXPECT_EQ(rotate[1], -1.0);
    EXPECT_EQ(rotate[4], 1.0);
    EXPECT_NEAR(rotate[5], 6.123233995736766e-17, 1e-30);

    DagNode* s = makeTransform();
    s->setDouble("sx", 2);
    s->setDouble("spx", 1);
    expectPntNear(applied(s->getMat4d("mat"), Pnt3d(1, 0, 0)), Pnt3d(1, 0, 0));
    expectPntNear(applied(s->getMat4d("mat"), Pnt3d(0, 0, 0)), Pnt3d(-1, 0, 0));

    DagNode* o = makeTransform();
    o->setDouble("rox", 90);
    o->setDouble("rx", 90);
    expectMatNear(o->getMat4d("rotate"), Mat4d(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
}

TEST_F(TransformNode, MatIsTranslateRotateScaleAndChildGetsParentTimesMat) {
    DagNode* outer = makeTransform();
    DagNode* inner = makeTransform();
    run("parent -child :Transform2 -parent :Transform1");
    ASSERT_EQ(inner->parent(), outer);
    ASSERT_EQ(inner->plug("matParent")->inputNode(), outer);
    outer->setDouble("tx", 5);
    outer->setDouble("ry", 30);
    inner->setDouble("sx", 3);
    inner->setDouble("rz", -20);
    inner->setDouble("ty", 1);
    const Mat4d expectedInner = Mat4d::translation(Vec3d(0, 1, 0)) * eulerRotation(Vec3d(0, 0, -20)) *
                                Mat4d(3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    expectMatNear(inner->getMat4d("mat"), expectedInner);
    expectMatNear(inner->getMat4d("matChild"), outer->getMat4d("matChild") * expectedInner);
}

TEST_F(TransformNode, ShearChangesNoMatrix) {
    DagNode* t = makeTransform();
    t->getMat4d("matChild");
    t->setDouble("shx", 4);
    EXPECT_FALSE(t->plug("mat")->isDirty());
    EXPECT_FALSE(t->plug("matChild")->isDirty());
    expectMatNear(t->getMat4d("matChild"), Mat4d::identity(), 0);
}

TEST_F(TransformNode, InsertTransformAboveUnderRootAndUnderANode) {
    DagNode* locator = run("new -type Locator -path :");
    ASSERT_NE(locator, nullptr);
    DagNode* t = locator->parent();
    EXPECT_EQ(t, root->children().back());
    EXPECT_EQ(std::string(t->typeName().c_str()), "Transform");
    EXPECT_EQ(childNames(t), Names{"Locator0"});
    EXPECT_EQ(t->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(locator->plug("renderIn")->inputNode(), t);
    EXPECT_EQ(locator->plug("matParent")->inputNode(), t);

    // under another node A: A > TransformK > node, appended last among A's children
    DagNode* a = run("new -type Transform -path :");
    run("new -type Recorder -path " + std::string(a->path().c_str()));
    DagNode* camera = run("new -type Camera -path " + std::string(a->path().c_str()));
    EXPECT_EQ(camera->parent()->parent(), a);
    EXPECT_EQ(a->children().back(), camera->parent());
    EXPECT_EQ(camera->plug("f")->inputNode(), node(":Clock0"));
    EXPECT_EQ(camera->plug("dt")->inputNode(), node(":Clock0"));
    a->setDouble("tx", 2);
    DagNode::connect(a, "matChild", camera->parent(), "matParent");
    camera->parent()->setDouble("ty", 3);
    const Mat4d& world = camera->getMat4d("matParent");
    EXPECT_EQ(world[12], 2.0);
    EXPECT_EQ(world[13], 3.0);
}

TEST_F(TransformNode, WithoutClockTheOtherLinksAreStillMade) {
    run("delete -path :Clock0");
    DagNode* camera = run("new -type Camera -path :");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->plug("f")->input(), nullptr);
    EXPECT_EQ(camera->plug("matParent")->inputNode(), camera->parent());
}

TEST_F(TransformNode, DrawPullsChildrenUnderItsPickName) {
    SKIP_WITHOUT_GL();
    DagNode* t = makeTransform();
    run("new -type Recorder -path :Transform1");
    run("new -type Recorder -path :Transform1");
    stubLog().clear();
    GLTestContext::resetMatrices();
    root->setSignal("renderIn");
    const auto hits = GLTestContext::pickHits([&] { t->update("renderOut"); });
    EXPECT_EQ(logged("draw "), (Names{"Recorder0", "Recorder1"}));
    // the transform draws nothing itself; its children draw inside its pick name
    const std::vector<std::vector<unsigned>> expected = {{0, 52, 1, 0, 9114, 0}, {0, 52, 1, 0, 9114, 1}};
    EXPECT_EQ(hits, expected);
}

}  // namespace
