#include "support/GLTestContext.h"
#include "MeshTestShapes.h"

#include "scene/MeshData.h"
#include "scene/MeshTexture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Sixteen bytes: 2 × 2 pixels at 32 bits, four bytes each, all set to 0xff.
bool twoByTwo(const String&, TextureImage& image, std::string&) {
    image.width = 2;
    image.height = 2;
    image.depth = 32;
    image.bits.assign(16, 0xff);
    return true;
}

// Reports success at depth 8, so the load gets past reading and fails at the 32-bit conversion, as
// the first test expects.
bool paletted(const String&, TextureImage& image, std::string&) {
    image.width = 2;
    image.height = 2;
    image.depth = 8;
    return true;
}

// Puts the test program's reader (none) back whatever a test installed.
class MeshTextureTest : public ::testing::Test {
protected:
    void TearDown() override { MeshTexture::setImageReader(nullptr); }

    // Returns whatever loadTexture wrote to standard error; the file name only reaches the
    // installed reader.
    static std::string loadInto(MeshData& mesh) {
        CaptureStderr();
        mesh.loadTexture("image.jpg");
        return GetCapturedStderr();
    }
};

TEST_F(MeshTextureTest, ImagesThatCannotBeUsedLeaveNoTexture) {
    MeshData mesh;
    EXPECT_EQ(loadInto(mesh), "Texture image cannot be loaded.\n");
    EXPECT_EQ(mesh.texture, 0u);
    MeshTexture::setImageReader(paletted);
    EXPECT_EQ(loadInto(mesh), "Cannot convert image to 32 bits encoding.\n");
    EXPECT_EQ(mesh.texture, 0u);
}

TEST_F(MeshTextureTest, ATextureReplacesThePreviousOne) {
    SKIP_WITHOUT_GL();
    MeshTexture::setImageReader(twoByTwo);
    MeshData mesh;
    EXPECT_EQ(loadInto(mesh), "");
    const unsigned first = mesh.texture;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_EQ(loadInto(mesh), "");
    EXPECT_NE(mesh.texture, 0u);
    EXPECT_FALSE(glIsTexture(first) && first != mesh.texture) << "the old texture is deleted";
    const unsigned last = mesh.texture;
    MeshTexture::setImageReader(nullptr);
    loadInto(mesh);
    EXPECT_EQ(mesh.texture, 0u);
    EXPECT_FALSE(glIsTexture(last));
}

// Texture coordinates must exist for every corner before the mesh is drawn textured: a mesh
// read from VRML text has none, yet the mesh node gives it a texture.
TEST_F(MeshTextureTest, TexturedOnlyWithCoordinatesForEveryCorner) {
    MeshData mesh = MeshTestShapes::tetrahedron();
    mesh.texture = 3;
    EXPECT_FALSE(mesh.drawsTextured());
    mesh.texCoords = {Pnt2d(0, 0), Pnt2d(1, 0)};
    // One texture index short of one per triangle corner, so drawing textured is still refused.
    mesh.texTriangles.assign(mesh.triangles.size() - 1, 0);
    EXPECT_FALSE(mesh.drawsTextured());
    mesh.texTriangles.push_back(2);
    EXPECT_FALSE(mesh.drawsTextured()) << "an index beyond the coordinates";
    mesh.texTriangles.back() = 1;
    EXPECT_TRUE(mesh.drawsTextured());
    mesh.texture = 0;
    EXPECT_FALSE(mesh.drawsTextured());
}

}  // namespace
