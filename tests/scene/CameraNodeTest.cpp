/*
 * Tests the camera node. Its "model" matrix and "eye" point come from the parent transform, and a
 * viewport may overwrite "model". A singular scale keeps the last placement. The frustum plug
 * writes and reads its planes as text and through scene files, and the camera glyph is drawn and
 * picked only in some render modes. The tests rely on the default scene holding
 * ":Transform0:Camera0" and ":Gizmo0".
 */
#include "SceneTestSupport.h"

#include "support/GLTestContext.h"
#include "MatrixExpect.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/NCamera.h"
#include "scene/PlugFrustum.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

class CameraNode : public SceneTest {};

TEST_F(CameraNode, ModelAndEyeFollowTheTransform) {
    DagNode* camera = run("new -type Camera -path :");
    camera->parent()->setDouble("ty", 5);
    const Mat4d& model = camera->getMat4d("model");
    // "model" inverts the parent transform: ty = 5 puts -5 in element 13, the translation column
    // of a column-major matrix. "eye" is the camera's position, (0, 5, 0).
    EXPECT_EQ(model[12], 0.0);
    EXPECT_EQ(model[13], -5.0);
    EXPECT_EQ(model[14], 0.0);
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(0, 5, 0));
    expectMatNear(camera->getMat4d("imatParent"), model, 0);
}

// "model" is computed from the transform and overwritten by the viewport on every paint; the
// viewport brings it up to date before writing, so its matrix is what later reads find until
// the transform moves again.
TEST_F(CameraNode, ViewportModelStandsUntilTheTransformMoves) {
    DagNode* camera = node(":Transform0:Camera0");
    const Mat4d written = Mat4d::translation(Vec3d(1, 2, -10));
    auto writeAsTheViewport = [&] {
        // Updating first means a later read finds "model" current and does not recompute it over
        // the written matrix.
        camera->update("model");
        camera->setMat4d("model", written);
    };
    writeAsTheViewport();
    expectMatNear(camera->getMat4d("model"), written, 0);
    // The gizmo reads the camera's "model", so it sees the written matrix too.
    expectMatNear(node(":Gizmo0")->getMat4d("model"), written, 0);
    // The eye of a model that translates by (1, 2, -10) is (-1, -2, 10).
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(-1, -2, 10));

    camera->parent()->setDouble("ty", 5);
    // Moving the transform makes "model" follow it again, which discards the written matrix.
    EXPECT_EQ(camera->getMat4d("model")[13], -5.0);
    EXPECT_EQ(node(":Gizmo0")->getMat4d("model")[13], -5.0);
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(0, 5, 0));

    camera->parent()->setDouble("ty", 6);
    writeAsTheViewport();
    expectMatNear(camera->getMat4d("model"), written, 0);
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(-1, -2, 10));
}

TEST_F(CameraNode, ZeroScaleKeepsThePreviousPlacement) {
    DagNode* camera = run("new -type Camera -path :");
    camera->parent()->setDouble("tx", 2);
    const Mat4d before = camera->getMat4d("model");
    const Pnt3d eyeBefore = camera->getPnt3d("eye");
    // A new camera sits under Transform1. Scale 0 makes that transform singular.
    run("set -path :Transform1.sx -value 0");
    ::testing::internal::CaptureStderr();
    const Mat4d after = camera->getMat4d("model");
    const Pnt3d eyeAfter = camera->getPnt3d("eye");
    camera->getMat4d("imatParent");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    expectMatNear(after, before, 0);
    EXPECT_EQ(eyeAfter, eyeBefore);
    // The singular transform is reported on stderr while "model" and "eye" keep their last values.
    EXPECT_NE(errors.find("Singular matrix"), std::string::npos);
    // scaled back, the camera follows its transform again
    camera->parent()->setDouble("sx", 1);
    camera->parent()->setDouble("tx", 3);
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(3, 0, 0));
}

TEST_F(CameraNode, FrustumValueRoundTripsThroughItsText) {
    DagNode* camera = node(":Transform0:Camera0");
    auto* plug = static_cast<PlugFrustum*>(camera->plug("frustum"));
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(plug->typeId(), 67);
    EXPECT_EQ(std::string(plug->typeName().c_str()), "PlugFrustum");
    EXPECT_EQ(plug->value(), Frustum());  // zeros until the viewport writes it
    Frustum f;
    for (int s = 0; s < Frustum::SideCount; ++s)
        for (int c = 0; c < 4; ++c) f.planes[s][c] = s * 10 + c + 0.5;
    plug->setData(&f);

    std::ostringstream text;
    plug->writeValue(text);
    // Side 0's four coefficients come first, then side 1's, so the planes are written side by
    // side.
    EXPECT_EQ(text.str().substr(0, 20), "0.5 1.5 2.5 3.5 10.5");
    PlugFrustum* copy = static_cast<PlugFrustum*>(PlugFrustum::create(camera->dataBlock()));
    copy->allocData();
    std::istringstream in(text.str());
    EXPECT_TRUE(copy->readValue(in));
    EXPECT_EQ(copy->value(), f);
    std::istringstream shortText("1 2 3");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(copy->readValue(shortText));
    ::testing::internal::GetCapturedStderr();
    // A failed read leaves the previous value in place.
    EXPECT_EQ(copy->value(), f);
    delete copy;
}

TEST_F(CameraNode, SceneFileKeepsTheFrustumAndThePlacement) {
    DagNode* camera = node(":Transform0:Camera0");
    Frustum f;
    for (int s = 0; s < Frustum::SideCount; ++s)
        for (int c = 0; c < 4; ++c) f.planes[s][c] = -s - 0.25 * c;
    camera->setData("frustum", &f);
    camera->parent()->setDouble("tz", 7);
    const std::string file = scratch::path("camera_frustum.crv");
    run("save -file " + file);
    ASSERT_EQ(lastErrors, "");
    run("newscene");
    // newscene resets the frustum to zeros, so matching f after loading proves the file carried
    // it.
    EXPECT_EQ(static_cast<PlugFrustum*>(node(":Transform0:Camera0")->plug("frustum"))->value(), Frustum());
    run("load -file " + file);
    ASSERT_EQ(lastErrors, "");
    camera = node(":Transform0:Camera0");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(*static_cast<const Frustum*>(camera->data("frustum")), f);
    EXPECT_EQ(camera->getPnt3d("eye"), Pnt3d(0, 0, 7));
    std::remove(file.c_str());
}

TEST_F(CameraNode, GlyphIsDrawnOnlyForOtherVisibleCamerasOutsideFinalRenders) {
    auto* first = static_cast<NCamera*>(node(":Transform0:Camera0"));
    auto* second = static_cast<NCamera*>(run("new -type Camera -path :"));
    // The default camera never draws its glyph. Another camera draws it unless it is hidden or
    // renderIn is 2.
    EXPECT_FALSE(first->drawsGlyph());
    EXPECT_TRUE(second->drawsGlyph());
    second->setBool("isVisible", false);
    EXPECT_FALSE(second->drawsGlyph());
    second->setBool("isVisible", true);
    root->setInt("renderIn", 2);
    EXPECT_FALSE(second->drawsGlyph());
    root->setInt("renderIn", 1);
    EXPECT_TRUE(second->drawsGlyph());
}

TEST_F(CameraNode, GlyphIsPickedUnderTheCamerasNames) {
    SKIP_WITHOUT_GL();
    run("new -type Camera -path :");
    GLTestContext::resetMatrices();
    glScaled(0.1, 0.1, 0.1);
    auto pickedNames = [&](int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        const auto hits = GLTestContext::pickHits([&] { root->update("renderOut"); });
        std::set<std::vector<unsigned>> cameras;
        for (const auto& hit : hits)
            if (hit.size() >= 6 && hit[3] == 0 && hit[4] == 53) cameras.insert(hit);
        return cameras;
    };
    // Camera1 sits under Transform1 (index 1), Camera0 never draws
    const std::set<std::vector<unsigned>> expected = {{0, 52, 1, 0, 53, 1}};
    EXPECT_EQ(pickedNames(1), expected);
    EXPECT_EQ(pickedNames(0), expected);
    EXPECT_TRUE(pickedNames(2).empty());
}

}  // namespace
