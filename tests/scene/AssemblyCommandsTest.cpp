/*
 * Tests the scene-assembly commands through SceneTest's run and lastErrors. newcamera must build a
 * camera, a locator and an aim constraint, wired so the camera keeps looking at the locator. If
 * any part of the rig cannot be made, the command must leave the scene as it was. newmesh must
 * read a named OBS file. newcoonspatch must take its four boundary curves in selection order.
 * constraintcurves must glue the chosen ends of two curves on each clock step. The fixture's
 * helpers find the new nodes by their place under the root and check plug connections.
 */
#include "SceneTestSupport.h"

#include "MatrixExpect.h"
#include "graph/Plug.h"
#include "scene/MeshData.h"
#include "scene/NCoonsPatch.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <string>

namespace {

using Names = std::vector<std::string>;

// The nodes found by newRig. Any pointer stays null when the rig could not be found, and the
// ASSERT_NEs in the tests catch that.
struct Rig {
    DagNode* camera = nullptr;
    DagNode* locator = nullptr;
    DagNode* aim = nullptr;
};

class AssemblyCommands : public SceneTest {
protected:
    // Counts every node collectBelow gathers under the root, so a failed command can be checked
    // for leftover nodes anywhere, not only among the root's children.
    static std::size_t nodeCount() {
        std::list<DagNode*> nodes;
        DagNode::root()->collectBelow(1000, nodes);
        return nodes.size();
    }
    // True only when dst's plug takes its input from exactly src's plug.
    static bool linked(DagNode* src, const char* srcPlug, DagNode* dst, const char* dstPlug) {
        return dst->plug(dstPlug)->input() == src->plug(srcPlug);
    }
    // A new Bezier curve under the root running from front to back.
    DagNode* curve(const Pnt3d& front, const Pnt3d& back) {
        DagNode* c = run("new -type Bezier3d -path :");
        c->getPnt3dArray("ci");  // the initial points first, so the ends set next stay
        c->setPnt3d("front", front);
        c->setPnt3d("back", back);
        return c;
    }
    static std::string pathOf(DagNode* node) { return node->path().c_str(); }
    // Moves the default scene's clock to the frame and updates the root, so constraints act on
    // that step.
    void stepTo(int frame) {
        node(":Clock0")->setInt("f", frame);
        root->update("update");
    }
    // Null unless the node has exactly one child, so a Transform with a missing or extra child
    // fails the rig's checks.
    static DagNode* onlyChild(DagNode* node) {
        return node->children().size() == 1 ? node->children().front() : nullptr;
    }
    // Runs "newcamera" and answers the rig, found as the root's three new children: the camera's
    // Transform, the locator's Transform and the aim constraint.
    Rig newRig() {
        // New children are found by position after the old ones: the camera's Transform, then the
        // locator's Transform, then the aim.
        const std::size_t before = root->children().size();
        EXPECT_EQ(run("newcamera"), nullptr);
        EXPECT_EQ(lastErrors, "");
        Rig rig;
        const std::vector<DagNode*> children(root->children().begin(), root->children().end());
        // On any other count the rig keeps its null pointers.
        if (children.size() != before + 3) {
            ADD_FAILURE() << "expected three new children of the root";
            return rig;
        }
        rig.camera = onlyChild(children[before]);
        rig.locator = onlyChild(children[before + 1]);
        // Unlike the camera and the locator, the aim sits directly under the root, without a
        // Transform.
        rig.aim = children[before + 2];
        return rig;
    }
};

TEST_F(AssemblyCommands, NewCameraBuildsAnAimedRigEachTime) {
    // Two rigs in a row check numbering and that each gets its own Transform.
    const Rig rigs[] = {newRig(), newRig()};
    for (const Rig& rig : rigs) {
        ASSERT_NE(rig.camera, nullptr);
        ASSERT_NE(rig.locator, nullptr);
        EXPECT_TRUE(rig.camera->typeName() == "Camera");
        EXPECT_TRUE(rig.locator->typeName() == "Locator");
        EXPECT_TRUE(rig.aim->typeName() == "ConstraintAim");
        DagNode* frame = rig.camera->parent();
        EXPECT_TRUE(frame->typeName() == "Transform");
        EXPECT_TRUE(rig.locator->parent()->typeName() == "Transform");
        // The camera starts 5 up in y, and the locator at the origin.
        EXPECT_EQ(frame->getDouble("ty"), 5.0);
        EXPECT_EQ(rig.locator->parent()->getDouble("ty"), 0.0);
        EXPECT_TRUE(linked(rig.aim, "signal", rig.camera, "constraintAim"));
        EXPECT_TRUE(linked(frame, "t", rig.aim, "pos"));
        EXPECT_TRUE(linked(rig.locator, "pos", rig.aim, "target"));
        for (const char* angle : {"rx", "ry", "rz"}) EXPECT_TRUE(linked(rig.aim, angle, frame, angle)) << angle;
    }
    // Next free numbers, next to the default scene's camera.
    EXPECT_EQ(namesOf({rigs[0].camera, rigs[1].camera}), (Names{"Camera1", "Camera2"}));
    // Locators and aims start at 0 because the default scene has none.
    EXPECT_EQ(namesOf({rigs[0].locator, rigs[1].locator}), (Names{"Locator0", "Locator1"}));
    EXPECT_EQ(namesOf({rigs[0].aim, rigs[1].aim}), (Names{"ConstraintAim0", "ConstraintAim1"}));
    EXPECT_NE(rigs[0].camera->parent(), rigs[1].camera->parent());
}

TEST_F(AssemblyCommands, NewCameraKeepsLookingAtTheLocator) {
    const Rig rig = newRig();
    ASSERT_NE(rig.camera, nullptr);
    ASSERT_NE(rig.locator, nullptr);
    DagNode* frame = rig.camera->parent();
    DagNode* target = rig.locator->parent();

    const struct {
        Pnt3d eye;
        Pnt3d target;
    } cases[] = {{Pnt3d(0, 5, 0), Pnt3d(0, 0, 0)},
                 {Pnt3d(0, 5, 0), Pnt3d(3, -1, 2)},
                 {Pnt3d(-2, 1, 4), Pnt3d(-4, 1, -6)}};
    for (const auto& c : cases) {
        frame->setDouble("tx", c.eye.x);
        frame->setDouble("ty", c.eye.y);
        frame->setDouble("tz", c.eye.z);
        target->setDouble("tx", c.target.x);
        target->setDouble("ty", c.target.y);
        target->setDouble("tz", c.target.z);
        // The aim's target follows the locator's Transform translation through the connection.
        expectPntNear(rig.aim->getPnt3d("target"), c.target, 1e-12);
        // Exact equality: the transform's angles are copied through connections, not recomputed.
        for (const char* angle : {"rx", "ry", "rz"}) EXPECT_EQ(frame->getDouble(angle), rig.aim->getDouble(angle));
        Vec3d view(0, 0, -1);
        rig.camera->getMat4d("matParent").applyVector(view);
        expectVecNear(view, (c.target - c.eye).normalized(), 1e-12);
        expectPntNear(rig.camera->getPnt3d("eye"), c.eye, 1e-12);
    }
}

// A rig part that cannot be made takes the parts already built with it.
TEST_F(AssemblyCommands, NewCameraLeavesNoHalfBuiltRig) {
    // Each case hides one node type and expects the errors the command reports. Hiding Transform
    // fails both the camera's and the locator's, which gives two errors.
    const struct {
        const char* hidden;
        const char* errors;
    } cases[] = {
        {"Camera", "Error: invalid type\n"},
        {"Locator", "Error: invalid type\n"},
        {"ConstraintAim", "Error: invalid type\n"},
        // No Transform for the camera (nor the locator): nothing to aim.
        {"Transform", "Error: invalid type\nError: invalid type\n"},
    };
    const Names before = childNames(root);
    const std::size_t count = nodeCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        {
            // The hiding object lives only in the inner block, so the checks after it and the
            // final rig run with all types.
            HiddenNodeTypes hidden({c.hidden});
            EXPECT_EQ(run("newcamera"), nullptr);
            EXPECT_EQ(lastErrors, c.errors);
        }
        // After each failed attempt, names and node count match the start, so no partial rig
        // remains.
        EXPECT_EQ(childNames(root), before);
        EXPECT_EQ(nodeCount(), count);
    }
    // The scene is whole afterwards: the next rig is wired as usual.
    const Rig rig = newRig();
    ASSERT_NE(rig.camera, nullptr);
    EXPECT_EQ(rig.camera->parent()->getDouble("ty"), 5.0);
    EXPECT_TRUE(linked(rig.aim, "signal", rig.camera, "constraintAim"));
}

TEST_F(AssemblyCommands, NewMeshReadsTheNamedFile) {
    // Three vertices, three normals and one triangle given as three indices.
    const std::string file = scratch::path("h19_newmesh_triangle.obs");
    std::ofstream(file) << "OBS one triangle\nvertex count\n3\n0 0 0\n1 0 0\n0 1 0\n"
                           "vertex normal count\n3\n0 0 1\n0 0 1\n0 0 1\ntriangle index count\n3\n0 1 2\n";
    DagNode* mesh = run("newmesh -file " + file);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(lastErrors, "");
    EXPECT_TRUE(mesh->typeName() == "Mesh");
    EXPECT_TRUE(mesh->parent()->typeName() == "Transform");
    EXPECT_EQ(mesh->parent()->parent(), root);
    EXPECT_EQ(std::string(mesh->getString("meshFile").c_str()), file);
    ::testing::internal::CaptureStderr();  // the default texture is not beside the test
    const auto* data = static_cast<const MeshData*>(mesh->data("mesh"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(data->vertices.size(), 3u);
    // triangles holds the three indices, not one entry per triangle.
    EXPECT_EQ(data->triangles.size(), 3u);
    std::remove(file.c_str());
}

TEST_F(AssemblyCommands, NewCoonsPatchSpansTheSelectedCurvesHeadToTail) {
    // Curve k runs from corner k to corner k+1 mod 4, so the four make a closed unit square head
    // to tail.
    const Pnt3d corners[] = {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(1, 1, 0), Pnt3d(0, 1, 0)};
    DagNode* sides[4];
    for (int k = 0; k < 4; ++k) sides[k] = curve(corners[k], corners[(k + 1) % 4]);
    // Selected out of creation order: the selection order decides.
    const int order[] = {2, 3, 0, 1};
    // The first select replaces the selection, and -multiple appends the next three in order 2, 3,
    // 0, 1.
    run("select -path " + pathOf(sides[order[0]]));
    for (int k = 1; k < 4; ++k) run("select -multiple -path " + pathOf(sides[order[k]]));
    EXPECT_EQ(run("newcoonspatch"), nullptr);
    EXPECT_EQ(lastErrors, "");

    // The new patch is taken as the root's last child.
    auto* patch = dynamic_cast<NCoonsPatch*>(root->children().back());
    ASSERT_NE(patch, nullptr);
    DagNode* boundary[4];
    ASSERT_TRUE(patch->boundaryCurves(boundary));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(boundary[k], sides[order[k]]) << k;
    std::vector<Pnt3d> points;
    std::vector<Vec3d> normals;
    int rows = 0;
    int cols = 0;
    ASSERT_TRUE(patch->buildGrid(points, normals, rows, cols));
    // buildGrid must fill exactly rows times cols points.
    EXPECT_EQ(points.size(), static_cast<std::size_t>(rows * cols));
}

// The flags choose the ends. With none, the follower's front takes the source's front (1,2,3).
// -back0 uses the source's back (4,5,6). -back1 glues the follower's back. Both together glue back
// to back.
TEST_F(AssemblyCommands, ConstraintCurvesGluesTheChosenEndsOnEachStep) {
    const struct {
        const char* flags;
        const char* glued;
        Pnt3d expected;
    } cases[] = {{"", "front", Pnt3d(1, 2, 3)},
                 {" -back0", "front", Pnt3d(4, 5, 6)},
                 {" -back1", "back", Pnt3d(1, 2, 3)},
                 {" -back0 -back1", "back", Pnt3d(4, 5, 6)}};
    // frame rises each case, so every step moves the clock to a new frame.
    int frame = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        DagNode* source = curve(Pnt3d(1, 2, 3), Pnt3d(4, 5, 6));
        DagNode* follower = curve(Pnt3d(0, 0, 0), Pnt3d(0, 0, 10));
        run("constraintcurves -curve1 " + pathOf(source) + " -curve2 " + pathOf(follower) + c.flags);
        EXPECT_EQ(lastErrors, "");
        // The constraint is taken as the root's newest child and must be a CurveConstraint.
        DagNode* constraint = root->children().back();
        ASSERT_TRUE(constraint->typeName() == "CurveConstraint");
        stepTo(++frame);
        EXPECT_EQ(follower->getPnt3d(c.glued), c.expected);
        // Removes this case's constraint before the next case builds its own.
        run("delete -path " + pathOf(constraint));
    }
}

}  // namespace
