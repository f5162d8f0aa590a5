/*
 * Tests GroundSlice, the polygon where the view of a clip matrix meets the plane z = 0, and the
 * Plane scene node that draws that ground. Clip matrices are either built by hand or read back
 * from GL after gluPerspective and gluLookAt. Draws are captured as feedback primitives or pick
 * hits in the shared GL test context. The PlaneNode fixture creates one Plane with a command and
 * looks straight down on it through an orthographic view of [-4, 4] x [-4, 4].
 */
#include "FeedbackPrimitives.h"
#include "SceneryTestScene.h"
#include "support/GLTestContext.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scenery/GroundSlice.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

Mat4d glMatrix(GLenum which) {
    Mat4d m;
    // glGetDoublev fills sixteen doubles in GL's column-major order, straight into the Mat4d's
    // storage.
    glGetDoublev(which, m.data());
    return m;
}

// The clip matrix of a perspective camera at eye looking at target.
Mat4d perspectiveClip(const Pnt3d& eye, const Pnt3d& target, const Vec3d& up) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    // Projection times modelview maps world points to clip space, which is the matrix GroundSlice
    // takes. Both matrices stay loaded afterwards, so a draw that follows sees this same camera.
    return glMatrix(GL_PROJECTION_MATRIX) * glMatrix(GL_MODELVIEW_MATRIX);
}

double signedArea(const GroundSlice& slice) {
    double a = 0.0;
    for (int k = 0; k < slice.count(); ++k) {
        const Pnt3d& p = slice[k];
        const Pnt3d& q = slice[(k + 1) % slice.count()];
        // This is the shoelace sum over the x and y of the slice, wrapping from the last point to
        // the first. A positive result means counter-clockwise seen from +z; for example (0,0),
        // (1,0), (1,1), (0,1) gives 0.5 * 2 = 1.
        a += p.x * q.y - q.x * p.y;
    }
    return 0.5 * a;
}

TEST(GroundSlice, LookingStraightDownGivesTheRectangleOfTheView) {
    Mat4d ortho = Mat4d::identity();  // glOrtho(-4, 4, -3, 3, -10, 10)
    // In column-major storage, indices 0, 5 and 10 are the x, y and z scales: 2/8, 2/6 and -2/20
    // for that glOrtho. The box is centred, so there is no translation.
    ortho.data()[0] = 0.25;
    ortho.data()[5] = 1.0 / 3.0;
    ortho.data()[10] = -0.1;
    const GroundSlice slice(ortho);
    ASSERT_EQ(slice.count(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::fabs(slice[k].x), 4.0, 1e-12);
        EXPECT_NEAR(std::fabs(slice[k].y), 3.0, 1e-12);
        EXPECT_EQ(slice[k].z, 0.0);
    }
    // The visible rectangle is 8 x 6, giving an area of 48. The positive sign means the corners
    // run counter-clockwise.
    EXPECT_NEAR(signedArea(slice), 48.0, 1e-9);
}

TEST(GroundSlice, ALevelViewEndsTheGroundAtTheFarPlane) {
    SKIP_WITHOUT_GL();
    // The eye is one unit above the ground, looking level along +x. The lower half of the view
    // meets the ground until the far plane cuts it off at distance 100.
    const GroundSlice slice(perspectiveClip(Pnt3d(0, 0, 1), Pnt3d(10, 0, 1), Vec3d(0, 0, 1)));
    ASSERT_EQ(slice.count(), 4);
    int onFarPlane = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(slice[k].z, 0.0, 1e-9);
        if (std::fabs(slice[k].x - 100.0) < 1e-3) ++onFarPlane;  // GL keeps matrices in floats
    }
    EXPECT_EQ(onFarPlane, 2);
    EXPECT_GT(signedArea(slice), 0.0);
}

TEST(GroundSlice, PolygonIsCounterClockwiseFromAboveAndBelowAndEmptyLookingAway) {
    SKIP_WITHOUT_GL();
    const struct {
        Pnt3d eye, target;
        Vec3d up;
        bool ground;
    } views[] = {
        {Pnt3d(1, 2, 5), Pnt3d(3, -1, 0), Vec3d(0, 0, 1), true},   // above, looking down and ahead
        {Pnt3d(1, 2, -5), Pnt3d(3, -1, 0), Vec3d(0, 0, 1), true},  // below, looking up at the ground
        {Pnt3d(0, 0, 4), Pnt3d(0.5, 0.3, 0), Vec3d(0, 1, 0), true}, // above, straight down
        {Pnt3d(0, 0, 1), Pnt3d(0, 0, 10), Vec3d(0, 1, 0), false},  // above, looking up
        {Pnt3d(0, 0, -1), Pnt3d(0, 0, -10), Vec3d(0, 1, 0), false}, // below, looking down
    };
    for (const auto& v : views) {
        const GroundSlice slice(perspectiveClip(v.eye, v.target, v.up));
        if (!v.ground) {
            EXPECT_TRUE(slice.empty());
            continue;
        }
        // A plane cuts the six-faced frustum in at most six edges, so a visible ground has three
        // to six corners.
        EXPECT_GE(slice.count(), 3);
        EXPECT_LE(slice.count(), 6);
        // eye.z is streamed into the failure message so it shows which case failed: above or below
        // the ground.
        EXPECT_GT(signedArea(slice), 0.0) << v.eye.z;
    }
}

TEST(GroundSlice, ADegenerateFrustumShowsNoGround) {
    EXPECT_TRUE(GroundSlice(Mat4d::zero()).empty());
    Mat4d flat = Mat4d::identity();
    // With column 0 zeroed, clip x is always 0, so the clip matrix gives no left or right plane to
    // bound the ground.
    flat.data()[0] = 0.0;  // every x maps to the centre: no left or right plane
    EXPECT_TRUE(GroundSlice(flat).empty());
}

class PlaneNode : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        // The node's default texFilename is "./plane.jpg", as checked below. The test reader must
        // therefore hold an image under that exact name before the node is made.
        testImages()["./plane.jpg"] = gradientImage(4, 4);
        plane = run("new -type Plane -path :");
        // run returns the node the command made; if it returns null, lastErrors holds what the
        // command printed.
        ASSERT_NE(plane, nullptr) << lastErrors;
    }
    // One draw seen from straight above: the view is [-4, 4] x [-4, 4] of the plane's parent.
    std::vector<FeedbackPrimitive> drawnFromAbove() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Each draw is preceded by a renderIn signal, as a paint from the parent would give it.
        plane->setSignal("renderIn");
        return feedbackPrimitives([this] { plane->update("renderOut"); });
    }
    static std::vector<FeedbackPrimitive> polygons(const std::vector<FeedbackPrimitive>& all) {
        std::vector<FeedbackPrimitive> found;
        for (const auto& p : all)
            if (!p.isLine) found.push_back(p);
        return found;
    }

    DagNode* plane = nullptr;
};

TEST_F(PlaneNode, MadeUnderATransformOfItsOwn) {
    DagNode* transform = plane->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->typeName(), "Transform");
    EXPECT_EQ(transform->parent(), root);
    // The same number 80 appears later as the middle entry of the plane's pick hit.
    EXPECT_EQ(plane->typeId(), 80);
    std::vector<std::string> names;
    for (Plug* p : plane->dataBlock()->plugs()) names.emplace_back(p->name().c_str());
    // The order of the plugs is checked as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"sel", "renderIn", "renderOut", "matParent", "imatParent", "size",
                                               "texFilename", "texName"}));
    EXPECT_EQ(plane->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(plane->plug("renderIn")->inputNode(), transform);
    EXPECT_EQ(transform->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(plane->getDouble("size"), 2.0);
    EXPECT_EQ(plane->getString("texFilename"), "./plane.jpg");
    EXPECT_FALSE(plane->plug("texName")->isStored());
    EXPECT_TRUE(plane->plug("size")->isEditable());
    EXPECT_TRUE(plane->plug("texFilename")->isEditable());
    EXPECT_EQ(plane->plug("f"), nullptr);
}

TEST_F(PlaneNode, TextureRepeatsEverySizeSquaredUnitsOfTheParentFrame) {
    SKIP_WITHOUT_GL();
    const auto fan = polygons(drawnFromAbove());
    ASSERT_FALSE(fan.empty());
    for (const auto& triangle : fan)
        for (const auto& v : triangle.vertices) {
            // Window x 0..100 spans parent x -4..4; with size 2 a period is 4 parent units.
            const double x = v.x / 100.0 * 8.0 - 4.0;
            const double y = v.y / 100.0 * 8.0 - 4.0;
            EXPECT_NEAR(v.s, x / 4.0, 1e-4);
            EXPECT_NEAR(v.t, y / 4.0, 1e-4);
            // All vertices fall on the corners of the view, which lie one period out along each
            // axis.
            EXPECT_NEAR(std::fabs(v.s), 1.0, 1e-4);  // the view's corners: one period from the origin
        }
    EXPECT_NE(plane->getInt("texName"), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PlaneNode, SelectionTintsTheGround) {
    SKIP_WITHOUT_GL();
    const struct {
        int sel;
        double r, g, b;
    } tints[] = {{0, 1, 1, 1}, {1, 1, 0, 0.5}, {2, 1, 0.5, 0}, {7, 1, 0.5, 0}};
    for (const auto& tint : tints) {
        plane->setInt("sel", tint.sel);
        const auto all = drawnFromAbove();
        const auto fan = polygons(all);
        ASSERT_FALSE(fan.empty());
        // Every filled triangle must carry the tint, and so must at least one primitive of the
        // whole draw.
        EXPECT_EQ(inColour(fan, tint.r, tint.g, tint.b, 1).size(), fan.size()) << tint.sel;
        EXPECT_FALSE(inColour(all, tint.r, tint.g, tint.b, 1).empty());
    }
}

TEST_F(PlaneNode, LookingAwayFromTheGroundDrawsOnlyTheAxisCross) {
    SKIP_WITHOUT_GL();
    // The eye is half a unit up, looking straight up, so no ground is in view. perspectiveClip
    // leaves this camera loaded for the draw that follows.
    perspectiveClip(Pnt3d(0.2, 0.1, 0.5), Pnt3d(0.2, 0.1, 10), Vec3d(0, 1, 0));
    plane->setSignal("renderIn");
    const auto all = feedbackPrimitives([this] { plane->update("renderOut"); });
    EXPECT_TRUE(polygons(all).empty());
    EXPECT_FALSE(all.empty());  // the cross reaches up to z = 2 in the parent frame
    // The matrices are reset and an orthographic view set before the pick pass, so the pick sees
    // the plane from above.
    GLTestContext::resetMatrices();
    glOrtho(-4, 4, -4, 4, -10, 10);
    plane->setSignal("renderIn");
    const auto hits = GLTestContext::pickHits([this] { plane->update("renderOut"); });
    ASSERT_FALSE(hits.empty());
    // The first hit's name stack is 0, 80, 0, where 80 is the plane's typeId.
    EXPECT_EQ(hits.front(), (std::vector<unsigned>{0, 80, 0}));
}

TEST_F(PlaneNode, AnotherImageReplacesTheTextureAndAnUnreadableOneRemovesIt) {
    SKIP_WITHOUT_GL();
    testImages()["./stone.jpg"] = gradientImage(8, 2);
    CaptureStderr();
    // Capture starts before texName is first read, so any message printed while that read builds
    // the texture from ./plane.jpg would show. None is expected.
    const GLuint first = GLuint(plane->getInt("texName"));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(first, 0u);
    plane->setString("texFilename", "./stone.jpg");
    const GLuint second = GLuint(plane->getInt("texName"));
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    // Changing the file must delete the previous texture, not only stop using it.
    EXPECT_FALSE(glIsTexture(first));

    plane->setString("texFilename", "./missing.jpg");
    CaptureStderr();
    // Capture starts after the setString, so the one error line is printed when texName is read.
    EXPECT_EQ(plane->getInt("texName"), 0);
    EXPECT_EQ(GetCapturedStderr(), "Error: image file ./missing.jpg cannot be read.\n");
    EXPECT_FALSE(glIsTexture(second));
    // The ground is still drawn, untextured.
    EXPECT_FALSE(polygons(drawnFromAbove()).empty());
}

TEST_F(PlaneNode, AZeroSizeDrawsNoGroundAndDividesByNothing) {
    SKIP_WITHOUT_GL();
    // With size 0 nothing is drawn, yet renderOut ends clean, so the update still completes.
    plane->setDouble("size", 0.0);
    EXPECT_TRUE(polygons(drawnFromAbove()).empty());
    EXPECT_FALSE(plane->plug("renderOut")->isDirty());
}

}  // namespace
