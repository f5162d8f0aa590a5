#include "SmokeSceneFixture.h"

#include "smoke/GLPlatform.h"
#include "smoke/SplatImages.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const void* someContext() {
    static int key;
    return &key;
}

class RenderPass : public SmokeSceneTest {
protected:
    void TearDown() override {
        GLPlatform::install(nullptr, nullptr);
        SmokeSceneTest::TearDown();
    }
    // One drawing pass of the particle node in render mode `mode`, in feedback.
    GLFeedback draw(int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        return GLFeedback::capture([&] { particles->update("renderOut"); });
    }
    static GLint integer(GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }
};

TEST_F(RenderPass, EachContextGetsItsTexturesOnce) {
    SKIP_WITHOUT_GL();
    // How many sets this program uploaded before, for the context this test sees.
    list() = {particle(Pnt3d(0, 0, 0))};
    draw(0);
    const GLint first = integer(GL_TEXTURE_BINDING_2D);
    EXPECT_TRUE(glIsTexture(first));
    draw(0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), first);
    GLPlatform::install(someContext, nullptr);
    draw(0);
    EXPECT_NE(integer(GL_TEXTURE_BINDING_2D), first);
}

TEST_F(RenderPass, APickingPassDrawsNothingButStillSortsFarthestFirst) {
    SKIP_WITHOUT_GL();
    particles->setBool("shaded", true);
    particles->setPnt3d("eye", Pnt3d(0, 0, 0));
    list() = {particle(Pnt3d(0, 0, 0.1)), particle(Pnt3d(0, 0, 0.3)), particle(Pnt3d(0, 0, 0.2))};
    const GLFeedback picked = draw(1);
    EXPECT_TRUE(picked.polygons.empty());
    ASSERT_EQ(list().size(), 3u);
    EXPECT_EQ(list()[0].position.z, 0.3);
    EXPECT_EQ(list()[1].position.z, 0.2);
    EXPECT_EQ(list()[2].position.z, 0.1);
}

TEST_F(RenderPass, SplatsAreOneBlendedQuadEachAndLeaveBlendingOnForWhatFollows) {
    SKIP_WITHOUT_GL();
    particles->setPnt3d("eye", Pnt3d(0, 0, 10));
    particles->setDouble("rescaleTex", 0.5);
    list() = {particle(Pnt3d(-0.5, 0, 0)), particle(Pnt3d(0.5, 0, 0)), particle(Pnt3d(0, 0.5, 0))};
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    const GLFeedback splats = draw(0);
    // Each quad comes back as two triangles. A round particle's quad is a square of half-sides
    // r sqrt(2 d^2) (its turn in the view plane is any): every corner lies r 2 d from a centre.
    ASSERT_EQ(splats.polygons.size(), 6u);
    for (const auto& polygon : splats.polygons)
        for (const Pnt3d& corner : polygon) {
            bool onASquare = false;
            for (const SmokeParticle& p : list())
                onASquare = onASquare || std::fabs((corner - p.position).length() - 0.5 * 2.0 * 0.1) < 1e-5;
            EXPECT_TRUE(onASquare) << corner.x << " " << corner.y;
        }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);
    glDisable(GL_LIGHTING);
}

TEST_F(RenderPass, ADatBeyondTheSixTexturesDrawsTheNearestOne) {
    SKIP_WITHOUT_GL();
    list() = {particle(Pnt3d(0, 0, 0))};
    GLint bound[SplatImages::Count];
    for (int k = 0; k < SplatImages::Count; ++k) {
        particles->setInt("dat", k);
        draw(0);
        bound[k] = integer(GL_TEXTURE_BINDING_2D);
    }
    for (int dat : {-7, 6, 2147483647}) {
        particles->setInt("dat", dat);
        draw(0);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), dat < 0 ? bound[0] : bound[5]) << dat;
    }
}

TEST_F(RenderPass, UndeformedParticlesAreReportedOncePerPass) {
    SKIP_WITHOUT_GL();
    for (int i = 0; i < 20; ++i) list().push_back(particle(Pnt3d(0.01 * i, 0, 0), 1.0));
    const std::string output = capturedOutput([&] { draw(0); });
    EXPECT_EQ(output, "!!!\n");
}

TEST_F(RenderPass, WithoutSplatsParticlesAreEllipsoidsOfTheirShape) {
    SKIP_WITHOUT_GL();
    particles->setBool("renderEllipse", false);
    list() = {particle(Pnt3d(0, 0, 0), 0.2)};
    const GLFeedback spheres = draw(0);
    EXPECT_GT(spheres.polygons.size(), 100u);
    Mat4d frame;
    ASSERT_TRUE(SmokeParticleSystem::ellipsoidFrame(Mat3d(1, 0, 0, 0, 4, 0, 0, 0, 9), frame));
    double lengths[3];
    for (int c = 0; c < 3; ++c) lengths[c] = std::sqrt(frame(0, c) * frame(0, c) + frame(1, c) * frame(1, c) + frame(2, c) * frame(2, c));
    std::sort(lengths, lengths + 3);
    EXPECT_NEAR(lengths[0], std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(lengths[1], 2 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(lengths[2], 3 * std::sqrt(3.0), 1e-12);
    EXPECT_GT(frame.determinant(), 0.0);
    // the longest semi-axis lies along z
    EXPECT_NEAR(std::fabs(frame(2, 0)) + std::fabs(frame(2, 1)) + std::fabs(frame(2, 2)), 3 * std::sqrt(3.0), 1e-12);
}

}  // namespace
