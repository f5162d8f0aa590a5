/*
 * Tests the ImageLayer node: the default front and back layers' depths and draw order, the quad
 * each draws, the texture kept per render mode, errors for unreadable or non-32-bit images, and
 * what rewiring, disabling or moving a layer reloads. The fixture fetches both default layers and
 * registers a 64 x 48 gradient under "matte.img". drawn sets the render mode on the root, signals
 * it and captures the polygons a layer's renderOut update sends.
 */
#include "SceneryTestScene.h"
#include "support/GLTestContext.h"

#include "graph/Plug.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class ImageLayerNode : public SceneryTest {
protected:
    void SetUp() override {
        SceneryTest::SetUp();
        front = node(":ImageLayer0");
        back = node(":ImageLayer1");
        ASSERT_NE(front, nullptr);
        ASSERT_NE(back, nullptr);
        // Tests name this image through a layer's "matteFg".
        testImages()["matte.img"] = gradientImage(64, 48);
    }
    std::vector<std::vector<FeedbackVertex>> drawn(DagNode* layer, int mode) {
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");  // as every paint does
        return feedbackPolygons([layer] { layer->update("renderOut"); });
    }
    // Binds the texture as a side effect, changing the current 2D binding.
    static GLint textureSize(GLuint texture, GLenum which) {
        GLint size = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &size);
        return size;
    }

    DagNode* front = nullptr;
    DagNode* back = nullptr;
};

TEST_F(ImageLayerNode, DefaultLayersLieInFrontOfAndBehindTheScene) {
    EXPECT_DOUBLE_EQ(front->getDouble("depth"), 0.0001);
    EXPECT_DOUBLE_EQ(back->getDouble("depth"), 0.9999);
    EXPECT_EQ(front->plug("camera")->inputNode(), firstCamera());
    const std::vector<DagNode*> order = root->drawOrder();
    ASSERT_FALSE(order.empty());
    // The sky draws first, then the back layer; the front layer draws last, over everything.
    EXPECT_EQ(order.back(), front);
    EXPECT_EQ(order[0], node(":Sky0"));
    EXPECT_EQ(order[1], back);
    DagNode* plain = run("new -type ImageLayer -path :");
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(plain->getDouble("depth"), 0.0);
    EXPECT_TRUE(plain->getBool("enabled"));
}

TEST_F(ImageLayerNode, QuadCoversTheViewportAtItsDepthWithTheImageUpright) {
    SKIP_WITHOUT_GL();
    const struct {
        DagNode* layer;
        // With the default depth range, a layer depth d lands at window depth (d + 1) / 2: 0.0001
        // gives 0.50005 and 0.9999 gives 0.99995.
        double windowDepth;
    } cases[] = {{front, 0.50005}, {back, 0.99995}};
    for (const auto& c : cases) {
        c.layer->setString("matteFg", "matte.img");
        const auto polygons = drawn(c.layer, 0);
        ASSERT_FALSE(polygons.empty());
        for (const auto& polygon : polygons)
            for (const FeedbackVertex& v : polygon) {
                EXPECT_NEAR(v.z, c.windowDepth, 1e-5);
                EXPECT_NEAR(v.s, v.x / 100.0, 1e-4);
                // t runs opposite to y, so the top of the window (y = 100) samples t = 0 and the
                // image appears upright.
                EXPECT_NEAR(v.t, 1.0 - v.y / 100.0, 1e-4);
                EXPECT_NEAR(v.g, 1.0, 1e-6);
            }
    }
}

TEST_F(ImageLayerNode, EachRenderModeUsesItsOwnTexture) {
    SKIP_WITHOUT_GL();
    front->setString("matteFg", "matte.img");
    // Mode 1 is picking: it draws nothing and loads no texture.
    EXPECT_TRUE(drawn(front, 1).empty());
    EXPECT_EQ(front->plug("texnameLores")->rawInt(), 0);  // picking loads nothing
    EXPECT_FALSE(drawn(front, 0).empty());
    EXPECT_FALSE(drawn(front, 2).empty());
    const GLuint lores = GLuint(front->getInt("texnameLores"));
    const GLuint hires = GLuint(front->getInt("texnameHires"));
    // The low-resolution texture is 256 x 256 whatever the image's size; the high-resolution one
    // keeps the image's 64 x 48.
    EXPECT_EQ(textureSize(lores, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(textureSize(lores, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(textureSize(hires, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(textureSize(hires, GL_TEXTURE_HEIGHT), 48);
}

TEST_F(ImageLayerNode, WithoutAnImageNothingIsDrawnYetTheLayerSignals) {
    SKIP_WITHOUT_GL();
    CaptureStderr();
    EXPECT_TRUE(drawn(front, 0).empty());  // default: no file named, nothing to report
    EXPECT_EQ(GetCapturedStderr(), "");
    // Even with nothing drawn, the update leaves renderOut clean.
    EXPECT_FALSE(front->plug("renderOut")->isDirty());
    front->setString("matteFg", "nowhere.img");
    CaptureStderr();
    EXPECT_TRUE(drawn(front, 0).empty());
    EXPECT_EQ(GetCapturedStderr(), "Error: image file nowhere.img cannot be read.\n");
}

TEST_F(ImageLayerNode, DisablingDropsTheTextureAndEnablingLoadsItAgain) {
    SKIP_WITHOUT_GL();
    front->setString("matteFg", "matte.img");
    drawn(front, 0);
    const GLuint shown = GLuint(front->getInt("texnameLores"));
    ASSERT_NE(shown, 0u);
    front->setBool("enabled", false);
    EXPECT_TRUE(drawn(front, 0).empty());
    EXPECT_EQ(front->getInt("texnameLores"), 0);
    // Disabling deletes the GL texture itself, not just the stored name.
    EXPECT_FALSE(glIsTexture(shown));
    front->setBool("enabled", true);
    EXPECT_FALSE(drawn(front, 0).empty());
    EXPECT_NE(front->getInt("texnameLores"), 0);
}

TEST_F(ImageLayerNode, ImagesThatAreNot32BitAreRefused) {
    SKIP_WITHOUT_GL();
    TextureImage paletted = gradientImage(4, 4);
    // One image has 8-bit depth; the other has its pixel data cut to 10 bytes.
    paletted.depth = 8;
    testImages()["paletted.img"] = paletted;
    TextureImage short32 = gradientImage(4, 4);
    short32.bits.resize(10);
    testImages()["short.img"] = short32;
    for (const char* file : {"paletted.img", "short.img"}) {
        front->setString("matteFg", file);
        CaptureStderr();
        EXPECT_TRUE(drawn(front, 2).empty()) << file;
        EXPECT_NE(GetCapturedStderr().find("is not a 32-bit image"), std::string::npos) << file;
    }
}

TEST_F(ImageLayerNode, RewiringTheCameraDoesNotReloadTheImage) {
    SKIP_WITHOUT_GL();
    front->setString("matteFg", "matte.img");
    drawn(front, 0);
    firstCamera()->setSignal("signal");
    // A camera signal dirties only the draw, while a depth change also dirties the texture name.
    EXPECT_FALSE(front->plug("texnameLores")->isDirty());
    EXPECT_TRUE(front->plug("renderOut")->isDirty());
    front->setDouble("depth", 0.5);
    EXPECT_TRUE(front->plug("texnameLores")->isDirty());
}

}  // namespace
