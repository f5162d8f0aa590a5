/*
 * Tests the scene's Mesh node through the commands of SceneTest: its defaults when created,
 * reading its file again when the path changes, the texture coordinate transforms, its pick names
 * and colour when drawn, and loading a saved scene in which two plug types were swapped. The
 * MeshNode fixture creates one Mesh node per test, writes mesh text to temporary files that it
 * removes in TearDown, and pulls the node's "mesh" data to make it read and to capture the error
 * lines. The drawing tests need a GL context and skip without one.
 */
#include "support/GLTestContext.h"
#include "SceneTestSupport.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/MeshData.h"
#include "scene/PlugMesh.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// One triangle: three vertices, three equal normals and three indices.
const char* const Triangle =
    "OBS one triangle\nvertex count\n3\n0 0 0\n1 0 0\n0 1 0\n"
    "vertex normal count\n3\n0 0 1\n0 0 1\n0 0 1\ntriangle index count\n3\n0 1 2\n";
// The texture indices alternate between two coordinates, so texCoords[0] is (0.25, 0.5) in the
// file; the image path names no file.
const char* const TexturedTetra =
    "OBS tetrahedron\nvertex count\n4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
    "vertex normal count\n4\n0 0 1\n1 0 0\n0 1 0\n0 0 1\n"
    "triangle index count\n12\n0 2 1 0 1 3 0 3 2 1 2 3\n"
    "texture material\nimage ./no-such-image.jpg\ntexture coordinates\n2\n0.25 0.5\n1 0\n"
    "texture index count\n12\n0 1 0 0 1 0 0 1 0 0 1 0\nend mesh\n";

class MeshNode : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The command also creates a Transform parent for the node, as the defaults test checks.
        mesh = run("new -type Mesh -path :");
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override {
        // Files are removed only here, once the test is over, so every read during the test finds
        // them.
        for (const std::string& f : files) std::remove(f.c_str());
        SceneTest::TearDown();
    }
    // The test's own name is in the file's: the tests of this suite run side by side as processes
    // of their own, and one's TearDown removed the file another was about to read again.
    std::string writeFile(const char* name, const char* text) {
        // testing::TempDir ends with a path separator, so the name is appended directly.
        const std::string path = testing::TempDir() + "h17mesh_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
        // The temporary ofstream is flushed and closed at the end of this statement, before
        // anything reads the file.
        std::ofstream(path) << text;
        files.push_back(path);
        return path;
    }
    // The mesh as the next draw would see it, with the console's error lines.
    const MeshData& pulled(std::string* errors = nullptr) {
        CaptureStderr();
        // Asking for the plug's data is what makes the node read its file after a change; the cast
        // assumes the "mesh" plug holds a MeshData.
        const MeshData* m = static_cast<const MeshData*>(mesh->data("mesh"));
        const std::string e = GetCapturedStderr();
        if (errors != nullptr) *errors = e;
        return *m;
    }

    DagNode* mesh = nullptr;
    std::vector<std::string> files;
};

TEST_F(MeshNode, CreatedUnderItsOwnTransformWithDefaults) {
    EXPECT_EQ(mesh->parent()->typeName(), "Transform");
    EXPECT_EQ(mesh->typeId(), 70);
    EXPECT_EQ(mesh->getString("meshFile"), "./cigarette.obs");
    EXPECT_EQ(mesh->getString("texFile"), "./cigaretteTexMedium.jpg");
    EXPECT_TRUE(mesh->getBool("isFlatShaded"));
    EXPECT_TRUE(mesh->getBool("rotate"));
    EXPECT_FALSE(mesh->getBool("mirroru"));
    EXPECT_FALSE(mesh->getBool("mirrorv"));
    EXPECT_EQ(mesh->getRgb3d("color"), Rgb3d(1, 1, 1));
    Plug* meshPlug = mesh->plug("mesh");
    ASSERT_NE(meshPlug, nullptr);
    EXPECT_EQ(meshPlug->typeName(), "PlugMesh");
    EXPECT_FALSE(meshPlug->isStored());
    EXPECT_EQ(mesh->plug("matParent")->inputNode(), mesh->parent());
    std::vector<std::string> names;
    for (Plug* p : mesh->dataBlock()->plugs()) names.emplace_back(p->name().c_str());
    // The order is checked exactly, so adding or moving a plug changes this list.
    EXPECT_EQ(names, (std::vector<std::string>{"sel", "renderIn", "renderOut", "matParent", "mesh", "meshFile",
                                               "textureChange", "texFile", "isFlatShaded", "rotate", "mirroru",
                                               "mirrorv", "color"}));
}

TEST_F(MeshNode, ReadsItsFileAgainWhenMeshFileChanges) {
    const std::string triangle = writeFile("triangle.obs", Triangle);
    const std::string tetra = writeFile("tetra.obs", TexturedTetra);
    mesh->setString("meshFile", triangle.c_str());
    EXPECT_EQ(pulled().triangles.size(), 3u);
    mesh->setString("meshFile", tetra.c_str());
    EXPECT_EQ(pulled().triangles.size(), 12u);
    EXPECT_EQ(pulled().triangles.size(), 12u) << "read once per change";

    std::string errors;
    const std::string missing = testing::TempDir() + "h17mesh_missing.obs";
    mesh->setString("meshFile", missing.c_str());
    // A failed read keeps the last good mesh and reports the path once on stderr.
    EXPECT_EQ(pulled(&errors).triangles.size(), 12u) << "the previous mesh stays";
    EXPECT_EQ(errors, "Error: cannot open mesh file " + missing + "\n");

    mesh->setString("meshFile", triangle.c_str());
    EXPECT_EQ(pulled().triangles.size(), 3u);
}

// Each change of a texture plug re-reads the file, so the coordinate transforms never pile up.
TEST_F(MeshNode, TextureTransformsStartFromTheFileEachTime) {
    mesh->setString("meshFile", writeFile("tetra.obs", TexturedTetra).c_str());
    mesh->setString("texFile", "./no-such-texture.jpg");
    // Each pull after a plug change reads the file again, and the missing image is reported every
    // time.
    auto firstCoordinate = [&] {
        std::string errors;
        const Pnt2d uv = pulled(&errors).texCoords.at(0);
        EXPECT_NE(errors.find("Texture image cannot be loaded."), std::string::npos);
        return uv;
    };
    // With rotate on, the file's (0.25, 0.5) becomes (-0.5, 0.25).
    EXPECT_EQ(firstCoordinate(), Pnt2d(-0.5, 0.25)) << "a quarter turn by default";
    mesh->setBool("mirroru", true);
    // u becomes 1 - u of the rotated value: -0.5 becomes 1.5.
    EXPECT_EQ(firstCoordinate(), Pnt2d(1.5, 0.25));
    mesh->setBool("mirrorv", true);
    // v is mirrored the same way: 0.25 becomes 0.75.
    EXPECT_EQ(firstCoordinate(), Pnt2d(1.5, 0.75));
    mesh->setBool("mirroru", false);
    mesh->setBool("mirrorv", false);
    EXPECT_EQ(firstCoordinate(), Pnt2d(-0.5, 0.25));
    mesh->setBool("rotate", false);
    // Without rotation and mirroring, the file's coordinate comes back unchanged.
    EXPECT_EQ(firstCoordinate(), Pnt2d(0.25, 0.5));
}

TEST_F(MeshNode, DrawsUnderItsPickNamesInTheSelectionColour) {
    SKIP_WITHOUT_GL();
    mesh->setString("meshFile", writeFile("triangle.obs", Triangle).c_str());
    GLTestContext::resetMatrices();
    // Sets the selection state, signals a new render pass from the root, and draws the parent
    // Transform in pick mode; the current GL colour afterwards is the last one the draw set.
    auto draw = [&](int sel) {
        mesh->setInt("sel", sel);
        root->setSignal("renderIn");
        CaptureStderr();
        const auto hits = GLTestContext::pickHits([&] { mesh->parent()->update("renderOut"); });
        GetCapturedStderr();
        double colour[4] = {0, 0, 0, 0};
        glGetDoublev(GL_CURRENT_COLOR, colour);
        return std::make_pair(hits, Rgb3d(colour[0], colour[1], colour[2]));
    };
    const auto [hits, plain] = draw(0);
    ASSERT_EQ(hits.size(), 1u);
    // The last three names on the hit's name stack belong to the mesh.
    const std::vector<unsigned> meshNames(hits[0].end() - 3, hits[0].end());
    EXPECT_EQ(meshNames, (std::vector<unsigned>{0, 70, 0}));
    EXPECT_EQ(plain, Rgb3d(1, 1, 1));
    // sel 1 and sel 2 give the two selection colours.
    EXPECT_EQ(draw(1).second, Rgb3d(1, 0, 0.5));
    EXPECT_EQ(draw(2).second, Rgb3d(1, 0.5, 0));

    // A mesh with nothing read draws nothing.
    DagNode* empty = run("new -type Mesh -path :");
    // The file does not exist, so this node never holds a mesh and must produce no pick hit.
    empty->setString("meshFile", (testing::TempDir() + "h17mesh_none.obs").c_str());
    CaptureStderr();
    const auto none = GLTestContext::pickHits([&] { empty->parent()->update("renderOut"); });
    GetCapturedStderr();
    EXPECT_TRUE(none.empty());
}

TEST_F(MeshNode, AFileWhoseMeshPlugHasAnotherTypeLoadsWithTheDeclaredPlugsAndDrawsTheMesh) {
    // A "mesh" of another type would hold no mesh record, and reading its storage as one would
    // run past it: the load gives the node its declared plugs back, and the mesh is read again.
    SKIP_WITHOUT_GL();
    mesh->setString("meshFile", writeFile("triangle.obs", Triangle).c_str());
    // Pulls once so that the mesh is read before the scene is saved.
    pulled();
    const std::string meshPath = mesh->path().c_str();
    const std::string scene = writeFile("swapped.crv", "");
    run("save -file " + scene);
    std::ifstream in(scene);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The Mesh plug and the Rgb3d "color" swap their names.
    auto rename = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Three renames through a placeholder swap the two plug lines without the second replacement
    // catching the result of the first.
    rename("  mesh mesh ", "  swapped swapped ");
    rename("  color color ", "  mesh mesh ");
    rename("  swapped swapped ", "  color color ");
    std::ofstream(scene) << text;
    run("load -file " + scene);
    // Each swapped plug is reported once and gets its default value back, so the mesh plug has its
    // declared type again.
    EXPECT_EQ(lastErrors, "Warning: plug mesh of " + meshPath + " is of type Rgb3d, not PlugMesh; restored with its default value.\n"
                          "Warning: plug color of " + meshPath + " is of type PlugMesh, not Rgb3d; restored with its default value.\n");
    DagNode* loaded = node(meshPath.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->plug("mesh")->typeId(), PlugMesh::id);

    GLTestContext::resetMatrices();
    CaptureStderr();
    const auto hits = GLTestContext::pickHits([&] { loaded->parent()->update("renderOut"); });
    GetCapturedStderr();
    // A hit shows that the mesh was read again from meshFile after the load and drawn.
    EXPECT_FALSE(hits.empty());
}

}  // namespace
