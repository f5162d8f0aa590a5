/*
 * Tests the NGizmo manipulator in the default scene: selecting nodes attaches it to their
 * transforms, and "translate" command lines with -p0 and -p1 carry drag steps that translate,
 * scale or rotate those targets according to the handle number written to its "axis" plug. SetUp
 * fixes Camera0's model, proj, view and dir plugs first, since every drag is measured through that
 * camera, and atPixel turns window pixels into world points through it. The static helpers
 * shownHandles and handleColour are checked apart from any scene. GizmoDrawing renders into an
 * OpenGL test context in picking mode and collects the handle names hit. Singular matrices, a
 * missing camera, manipulator or clock must print at most "Singular matrix" and leave values
 * finite or unchanged.
 */
#include "SceneTestSupport.h"

#include "support/GLTestContext.h"
#include "MatrixExpect.h"
#include "graph/Plug.h"
#include "scene/EulerRotation.h"
#include "scene/NGizmo.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace {

using Handles = std::set<unsigned>;

// The default scene with a locator to manipulate, seen by "Camera0" from (0, 0, 10) down -z
// in a 640 x 480 viewport, as the viewport leaves the camera before a drag.
class GizmoTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        camera = node(":Transform0:Camera0");
        camera->getMat4d("model");
        // The camera sits at (0, 0, 10), so its model matrix shifts the world by -10 along z.
        camera->setMat4d("model", Mat4d::translation(Vec3d(0, 0, -10)));
        camera->setMat4d("proj", perspective640x480());
        // Viewport origin (0, 0) and size 640 x 480, so the screen centre is pixel (320, 240).
        camera->setMat2i("view", Mat2i(0, 0, 640, 480));
        camera->setVec3d("dir", Vec3d(0, 0, -1));
        // The cast relies on the scene's ":Gizmo0" node being an NGizmo.
        gizmo = static_cast<NGizmo*>(node(":Gizmo0"));
    }

    // A locator under a new transform, selected so that the manipulator drives that transform.
    DagNode* selectNewTarget(const std::string& under = ":", bool multiple = false) {
        // The locator is made under the given path; with multiple set, the selection grows instead
        // of being replaced.
        DagNode* locator = run("new -type Locator -path " + under);
        run(std::string("select ") + (multiple ? "-multiple " : "") + "-path " + locator->path().c_str());
        // The parent transform is returned, as that is the node the manipulator moves.
        return locator->parent();
    }

    // A drag step between two world points, as the viewport sends it.
    void drag(int handle, const Pnt3d& p0, const Pnt3d& p1) {
        // The handle is chosen through the "axis" plug before the command runs, as the viewport
        // does.
        gizmo->setInt("axis", handle);
        std::ostringstream line;
        // Seventeen significant digits let each coordinate read back as the same double, which the
        // exact comparisons rely on.
        line.precision(17);
        line << "translate -p0 " << p0.x << " " << p0.y << " " << p0.z << " -p1 " << p1.x << " " << p1.y << " "
             << p1.z;
        run(line.str());
    }

    // The world point under a window pixel, at the depth of the world origin.
    Pnt3d atPixel(double x, double y) {
        // The window depth of the origin, kept for both points, puts each unprojected point in the
        // z = 0 plane for this unrotated camera.
        const double depth = NGizmo::project(camera, Pnt3d(0, 0, 0)).z;
        return NGizmo::unproject(camera, Pnt3d(x, y, depth));
    }

    // Scale plugs default to 1 and translation plugs to 0, which the "changes nothing" tests
    // compare against.
    static Vec3d scaleOf(DagNode* t) { return Vec3d(t->getDouble("sx"), t->getDouble("sy"), t->getDouble("sz")); }
    static Vec3d translationOf(DagNode* t) {
        return Vec3d(t->getDouble("tx"), t->getDouble("ty"), t->getDouble("tz"));
    }

    DagNode* camera = nullptr;
    NGizmo* gizmo = nullptr;
};

TEST_F(GizmoTest, SelectAttachesTheManipulatorToTheNearestTransform) {
    // Before any selection the manipulator is hidden and has no targets.
    EXPECT_FALSE(gizmo->getBool("visible"));
    EXPECT_TRUE(gizmo->targets().empty());
    DagNode* target = selectNewTarget();
    EXPECT_TRUE(gizmo->getBool("visible"));
    EXPECT_EQ(gizmo->targets(), std::vector<DagNode*>{target});
    DagNode* second = selectNewTarget(":", true);
    // Targets keep selection order, the last one being the reference.
    EXPECT_EQ(gizmo->targets(), (std::vector<DagNode*>{target, second}));
    run("deselect");
    EXPECT_FALSE(gizmo->getBool("visible"));
    EXPECT_TRUE(gizmo->targets().empty());
}

TEST_F(GizmoTest, ScreenPlaneTranslationAddsTheWorldStepWhateverTheParents) {
    DagNode* parent = run("new -type Transform -path :");
    // A 45 degree turn and an x scale of 3 on the parent would distort a step taken in local axes.
    parent->setDouble("rz", 45);
    parent->setDouble("sx", 3);
    DagNode* target = selectNewTarget(parent->path().c_str());
    target->setDouble("tx", 0.25);
    drag(NGizmo::TranslateScreen, Pnt3d(0, 0, 0), Pnt3d(1, 2, 3));
    // The world step (1, 2, 3) lands unchanged on the target's own translation: 0.25 + 1 = 1.25,
    // compared exactly.
    expectVecNear(translationOf(target), Vec3d(1.25, 2, 3), 0);
    EXPECT_EQ(translationOf(parent), Vec3d(0, 0, 0));
}

TEST_F(GizmoTest, AxisTranslationFollowsThePointerAlongTheAxisImage) {
    DagNode* target = selectNewTarget();
    // The X axis images as a horizontal screen line here, so of the step (0.5, 0.7) only 0.5
    // counts.
    drag(NGizmo::TranslateX, Pnt3d(0, 0, 0), Pnt3d(0.5, 0.7, 0));
    expectVecNear(translationOf(target), Vec3d(0.5, 0, 0), 1e-9);
    // motion across the axis's image moves nothing
    drag(NGizmo::TranslateX, Pnt3d(0.5, 0, 0), Pnt3d(0.5, 1.5, 0));
    expectVecNear(translationOf(target), Vec3d(0.5, 0, 0), 1e-9);
    // an X axis pointing straight at the camera has no image to follow
    target->setDouble("tx", 0);
    // Turning the target 90 degrees about y points its X axis along the line of sight.
    target->setDouble("ry", 90);
    drag(NGizmo::TranslateX, Pnt3d(0, 0, 0), Pnt3d(1, 1, 0));
    expectVecNear(translationOf(target), Vec3d(0, 0, 0), 0);
}

TEST_F(GizmoTest, UniformScaleBySteps) {
    DagNode* target = selectNewTarget();
    // 64 pixels right over the viewport's larger side of 640 gives a factor 1 + 64 / 640 = 1.1.
    drag(NGizmo::ScaleUniform, atPixel(320, 240), atPixel(384, 240));
    expectVecNear(scaleOf(target), Vec3d(1.1, 1.1, 1.1), 1e-9);
    // The way back gives 1 - 0.1 = 0.9, not 1 / 1.1, so the round trip leaves 0.99.
    drag(NGizmo::ScaleUniform, atPixel(384, 240), atPixel(320, 240));
    expectVecNear(scaleOf(target), Vec3d(1.1 * 0.9, 1.1 * 0.9, 1.1 * 0.9), 1e-9);
    // 30 right and 40 down: on balance down, so it shrinks by 50 / 640
    target->setDouble("sx", 1);
    drag(NGizmo::ScaleUniform, atPixel(320, 240), atPixel(350, 200));
    EXPECT_NEAR(target->getDouble("sx"), 1 - 50.0 / 640, 1e-9);
}

TEST_F(GizmoTest, ScaleNeverReachesZeroAndASingularTargetDoesNotStopTheProgram) {
    DagNode* target = selectNewTarget();
    // back through the centre along Y: the factor is bounded at 1e-6
    drag(NGizmo::ScaleY, Pnt3d(0, 1, 0), Pnt3d(0, -5, 0));
    EXPECT_DOUBLE_EQ(target->getDouble("sy"), 1e-6);
    // uniform steps longer than the viewport to the left
    for (int i = 0; i < 3; ++i) drag(NGizmo::ScaleUniform, atPixel(639, 240 + i), atPixel(0, 240 + i));
    EXPECT_GT(target->getDouble("sx"), 0.0);
    EXPECT_GT(target->getDouble("sz"), 0.0);
    // the target is now singular: rotations and its locator keep going without ending the program
    drag(NGizmo::RotateFree, atPixel(400, 240), atPixel(320, 300));
    drag(NGizmo::RotateZ, atPixel(400, 240), atPixel(320, 300));
    drag(NGizmo::ScaleX, atPixel(400, 240), atPixel(500, 240));
    ::testing::internal::CaptureStderr();
    // Reading the locator's imatParent inverts the now singular parent and reports it once on
    // stderr instead of stopping.
    target->children().front()->getMat4d("imatParent");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
    // Every rotation and scale plug stays a finite number after the drags on the singular target.
    for (const char* plug : {"rx", "ry", "rz", "sx", "sy", "sz"})
        EXPECT_TRUE(std::isfinite(target->getDouble(plug))) << plug;
}

TEST_F(GizmoTest, FreeRotationTurnsTheTargetsWithThePointer) {
    DagNode* target = selectNewTarget();
    // a quarter turn counter-clockwise on the screen: seen from +z, x turns towards y
    drag(NGizmo::RotateFree, atPixel(420, 240), atPixel(320, 340));
    const Mat4d r = eulerRotation(Vec3d(target->getDouble("rx"), target->getDouble("ry"), target->getDouble("rz")));
    // Rebuilding the matrix from the Euler plugs shows x carried to y and z left in place.
    expectPntNear(applied(r, Pnt3d(1, 0, 0)), Pnt3d(0, 1, 0), 1e-9);
    expectPntNear(applied(r, Pnt3d(0, 0, 1)), Pnt3d(0, 0, 1), 1e-9);
}

TEST_F(GizmoTest, ZeroRotationStepRewritesTheAnglesInRange) {
    DagNode* target = selectNewTarget();
    target->setDouble("rx", 270);
    // A drag of zero length still writes the angles back: 270 comes back as the equal rotation
    // -90.
    drag(NGizmo::RotateFree, atPixel(420, 240), atPixel(420, 240));
    EXPECT_NEAR(target->getDouble("rx"), -90, 1e-9);
    EXPECT_NEAR(target->getDouble("ry"), 0, 1e-9);
    EXPECT_NEAR(target->getDouble("rz"), 0, 1e-9);
}

TEST_F(GizmoTest, AxisRotationAppliesOneTurnOnTopOfEachTargetsRotation) {
    DagNode* first = selectNewTarget();
    first->setDouble("rx", 30);
    DagNode* reference = selectNewTarget(":", true);
    // The reference sits at x = 1, so the drag centre c is (1, 0, 0).
    reference->setDouble("tx", 1);
    const Mat4d before[2] = {first->getMat4d("rotate"), reference->getMat4d("rotate")};
    // about the reference's Z axis, a quarter turn counter-clockwise seen from the camera
    const Pnt3d c(1, 0, 0);
    drag(NGizmo::RotateZ, c + Vec3d(1, 0, 0), c + Vec3d(0, 1, 0));
    const Mat4d after[2] = {first->getMat4d("rotate"), reference->getMat4d("rotate")};
    // The turn applied to the reference is recovered as its rotation after times the inverse of
    // before.
    const Mat4d turn = after[1] * before[1].inverse();
    // dragRotation takes a half angle, so π/4 here is the quarter turn.
    expectMatNear(turn, dragRotation(Vec3d(0, 0, 1), M_PI / 4), 1e-9);
    // The first target gets the same turn multiplied on the left of its own 30 degree rotation.
    expectMatNear(after[0], turn * before[0], 1e-9);
}

TEST_F(GizmoTest, TheLastTargetIsTheReference) {
    DagNode* first = selectNewTarget();
    first->setDouble("rz", 90);
    DagNode* reference = selectNewTarget(":", true);
    gizmo->setInt("axis", NGizmo::TranslateX);
    // The first target is turned 90 degrees about z, yet the axis is the unrotated reference's X.
    expectVecNear(gizmo->targetAxis(), Vec3d(1, 0, 0));
    drag(NGizmo::TranslateX, Pnt3d(0, 0, 0), Pnt3d(0.5, 0, 0));
    // Both targets move the same 0.5 along that one axis.
    expectVecNear(translationOf(first), Vec3d(0.5, 0, 0), 1e-9);
    expectVecNear(translationOf(reference), Vec3d(0.5, 0, 0), 1e-9);
}

TEST_F(GizmoTest, NumbersThatNameNoHandleChangeNothing) {
    DagNode* target = selectNewTarget();
    // None of these numbers are among the handles 1 to 4, 11 to 14 and 21 to 24 that shownHandles
    // returns.
    for (int axis : {0, 5, 10, 15, 20, 25, 99}) {
        drag(axis, Pnt3d(0, 0, axis), Pnt3d(1, 1, axis));
        EXPECT_EQ(translationOf(target), Vec3d(0, 0, 0)) << axis;
        EXPECT_EQ(scaleOf(target), Vec3d(1, 1, 1)) << axis;
    }
}

TEST_F(GizmoTest, WithoutACameraADragChangesNothing) {
    DagNode* target = selectNewTarget();
    // Camera0 lives under :Transform0, so deleting it leaves no camera to measure drags with.
    run("delete -path :Transform0");
    drag(NGizmo::TranslateScreen, Pnt3d(0, 0, 0), Pnt3d(1, 2, 3));
    drag(NGizmo::ScaleUniform, Pnt3d(0, 0, 0), Pnt3d(1, 2, 3));
    EXPECT_EQ(translationOf(target), Vec3d(0, 0, 0));
    EXPECT_EQ(scaleOf(target), Vec3d(1, 1, 1));
}

TEST_F(GizmoTest, WithoutTheManipulatorSelectAndTranslateMoveTheTransform) {
    run("delete -path :Gizmo0");
    DagNode* target = selectNewTarget();
    // With no manipulator, translate still moves the selected transform by p1 - p0.
    run("translate -p0 0 0 0 -p1 1 2 3");
    EXPECT_EQ(translationOf(target), Vec3d(1, 2, 3));
    run("deselect");
    node(":Clock0")->setInt("f", 2);
    // A frame change and an update must still run with the manipulator gone.
    root->update("update");
}

TEST(GizmoHandles, ShownHandlesFollowTheSwitches) {
    using V = std::vector<int>;
    // The first switch true keeps only the fourth handle of each group; the third switch false
    // drops the 11 to 14 group, which the drawing tests show is the rotation group.
    EXPECT_EQ(NGizmo::shownHandles(true, true, true, true), (V{4, 14, 24}));
    // EXPECT_EQ on a vector checks order too: the 1 to 4 group comes as 3, 2, 1, 4 and the 21 to
    // 24 group descends.
    EXPECT_EQ(NGizmo::shownHandles(false, true, true, true), (V{3, 2, 1, 4, 11, 12, 13, 14, 24, 23, 22, 21}));
    EXPECT_EQ(NGizmo::shownHandles(false, false, true, false), (V{11, 12, 13, 14}));
    EXPECT_EQ(NGizmo::shownHandles(true, true, false, true), (V{4, 24}));
}

TEST(GizmoHandles, ColoursByPassAndActivity) {
    const Rgb3d yellow(1, 1, 0), paleActive(0.7, 0.7, 0.6);
    // The last argument is the drawing pass; handle 1 inactive in pass 1 is red.
    EXPECT_EQ(NGizmo::handleColour(1, false, 1), Rgb3d(1, 0, 0));
    EXPECT_EQ(NGizmo::handleColour(12, false, 2), Rgb3d(0.6, 0.7, 0.6));
    EXPECT_EQ(NGizmo::handleColour(3, true, 1), yellow);
    // An active handle is yellow in pass 1 but paler in pass 2.
    EXPECT_EQ(NGizmo::handleColour(3, true, 2), paleActive);
    EXPECT_EQ(NGizmo::handleColour(22, true, 2), yellow);  // the active scale cube stays yellow
    // Handle 24 keeps its own colours in pass 2, active or not.
    EXPECT_EQ(NGizmo::handleColour(24, true, 2), Rgb3d(0.7, 0.7, 0));
    EXPECT_EQ(NGizmo::handleColour(24, false, 2), Rgb3d(0, 0.7, 0.7));
    EXPECT_EQ(NGizmo::handleColour(4, false, 2), Rgb3d(0.6, 0.7, 0.7));
    // NoHandle in pass 1 is cyan.
    EXPECT_EQ(NGizmo::handleColour(NGizmo::NoHandle, false, 1), Rgb3d(0, 1, 1));
}

// Drawing: which handles a picking pass sees.
class GizmoDrawing : public GizmoTest {
protected:
    void SetUp() override {
        GizmoTest::SetUp();
        // Without a display the test is skipped rather than failed.
        if (!GLTestContext::makeCurrent()) GTEST_SKIP() << "no OpenGL display";
        glMatrixMode(GL_PROJECTION);
        // The GL projection and model-view are loaded to match the camera set up in GizmoTest.
        glLoadMatrixd(perspective640x480().data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(Mat4d::translation(Vec3d(0, 0, -10)).data());
    }
    Handles pickedHandles() {
        // Signalling "renderIn" with 1 on the root readies the scene for the drawing that
        // "renderOut" performs.
        root->setInt("renderIn", 1);
        root->setSignal("renderIn");
        // The manipulator's drawing runs inside a picking pass that records hit records.
        const auto hits = GLTestContext::pickHits([&] { gizmo->update("renderOut"); });
        const std::vector<unsigned> names = GLTestContext::lastNames(hits, {0, 48, 0});
        // A set drops duplicate names and order, so only which handles were hit counts.
        return Handles(names.begin(), names.end());
    }
};

TEST_F(GizmoDrawing, NothingWithoutTargetOrWhenHidden) {
    // With no target nothing is drawn to pick.
    EXPECT_TRUE(pickedHandles().empty());
    selectNewTarget();
    EXPECT_FALSE(pickedHandles().empty());
    // Hiding the manipulator stops drawing even with a target.
    gizmo->setBool("visible", false);
    EXPECT_TRUE(pickedHandles().empty());
}

TEST_F(GizmoDrawing, HandlesPickedPerSwitch) {
    selectNewTarget();
    // By default only the three fourth handles are drawn.
    EXPECT_EQ(pickedHandles(), (Handles{4, 14, 24}));
    gizmo->setBool("isEasy", false);
    EXPECT_EQ(pickedHandles(), (Handles{1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24}));
    gizmo->setBool("rotate", false);
    // Switching rotation off removes the 11 to 14 group.
    EXPECT_EQ(pickedHandles(), (Handles{1, 2, 3, 4, 21, 22, 23, 24}));
    gizmo->setBool("translate", false);
    gizmo->setBool("scale", false);
    EXPECT_TRUE(pickedHandles().empty());
}

// The handles are sized by the view they are drawn in (ManipulatorMath's handleSize); the
// drawing keeps that size to itself: reading "renderOut" changes no other plug.
TEST_F(GizmoDrawing, DrawingLeavesTheSizePlugAsItIs) {
    selectNewTarget();
    // The view now sits 40 units away, four times the distance in SetUp, yet the handles still
    // appear.
    glLoadMatrixd(Mat4d::translation(Vec3d(0, 0, -40)).data());
    EXPECT_FALSE(pickedHandles().empty());
    EXPECT_EQ(gizmo->getDouble("size"), 0.0);
}

TEST_F(GizmoDrawing, SingularTargetOrMissingCameraStillDraws) {
    DagNode* target = selectNewTarget();
    gizmo->setBool("isEasy", false);
    // A zero x scale makes the target's matrix singular.
    target->setDouble("sx", 0);
    ::testing::internal::CaptureStderr();
    // A rotation handle is still picked, and its drawing reports the singular matrix once.
    EXPECT_EQ(pickedHandles().count(11), 1u);
    // only the rotation circles need the target's inverse
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
    gizmo->setBool("rotate", false);
    ::testing::internal::CaptureStderr();
    // With rotation off, a scale or translate handle draws without any message.
    EXPECT_EQ(pickedHandles().count(21), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    gizmo->setBool("rotate", true);
    run("delete -path :Transform0");
    // With the camera deleted the rotation handles still draw.
    EXPECT_EQ(pickedHandles().count(12), 1u);
}

TEST_F(GizmoDrawing, SingularModelViewDrawsNothing) {
    selectNewTarget();
    // A zero model-view has no inverse, so drawing reports it and draws nothing.
    glLoadMatrixd(Mat4d::zero().data());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pickedHandles().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
}

TEST_F(GizmoDrawing, SceneWithoutClockGizmoOrCameraDraws) {
    selectNewTarget();
    for (const char* path : {":Clock0", ":Gizmo0", ":Transform0"}) {
        // Clock, manipulator and camera are deleted one at a time, and after each a render and a
        // frame update must still run.
        run(std::string("delete -path ") + path);
        root->setInt("renderIn", 0);
        root->setSignal("renderIn");
        GLTestContext::pickHits([&] { root->update("renderOut"); });
        // The root's frame is advanced by one each round so every update sees a new frame.
        root->setInt("f", root->getInt("f") + 1);
        root->update("update");
    }
    // After the three deletions the root holds 7 children.
    EXPECT_EQ(childNames(root).size(), 7u);
}

}  // namespace
