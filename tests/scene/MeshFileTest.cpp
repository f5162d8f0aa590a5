/*
 * Tests the mesh reader on text held in memory, on real files and on the mesh plug's scene text.
 * Text constants hold a tetrahedron in the OBS layout, a texture block that can be appended to it,
 * and the same shape in VRML. readText passes text through readMesh, and obsWith and vrmlWith
 * change one spot to make inputs that must fail. sameMesh compares the stored and the derived
 * members, so a test can show that a read left a record exactly as it was. stdout and stderr are
 * captured around reads because the reader prints its progress and its errors there.
 */
#include "MeshTestShapes.h"

#include "scene/MeshData.h"
#include "scene/MeshFile.h"
#include "scene/PlugMesh.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Each labelled block has a count line followed by that many items; the index block counts
// indices, not triangles, so 12 means four triangles. The first normal, (-1, -1, -1), is not what
// recomputation gives, so it shows whether file normals were kept.
const char* const TetraObs =
    "OBS test mesh\n"
    "vertex count\n4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
    "vertex normal count\n4\n-1 -1 -1\n1 0 0\n0 1 0\n0 0 1\n"
    "triangle index count\n12\n0 2 1\n0 1 3\n0 3 2\n1 2 3\n";

// Meant to follow TetraObs; the image path names no file, so loading the texture fails while the
// three coordinates and the 12 texture indices are still read.
const char* const TetraTexture =
    "texture material\nimage ./no-such-image.jpg\n"
    "texture coordinates\n3\n0 0\n1 0\n0.5 1\n"
    "texture index count\n12\n0 1 2 0 1 2 0 1 2 0 1 2\nend mesh\n";

// The blocks come in the order coordIndex, vector, point, and -1 closes each face; the VRML test
// shows that the vector entries do not end up as the normals.
const char* const TetraVrml =
    "#VRML V2.0 utf8\n"
    "# a tetrahedron\n"
    "coordIndex [ 0 2 1 -1, 0 1 3 -1, 0 3 2 -1, 1 2 3 -1 ]\n"
    "vector [ 5 5 5, 5 5 5, 5 5 5, 5 5 5 ]\n"
    "point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ]\n";

// Reads text into mesh from memory; the stream's failure state is returned.
bool readText(const std::string& text, MeshData& mesh) {
    std::istringstream in(text);
    // "mem" is the source name that goes into the error lines, which the damage test looks for as
    // "Error: mem: ".
    return !readMesh(in, mesh, "mem").fail();
}

bool sameMesh(const MeshData& a, const MeshData& b) {
    // The derived edges and box are compared as well, so a re-read that rebuilt them differently
    // counts as a change; edgeTriangles is not compared.
    return a.vertices == b.vertices && a.normals == b.normals && a.triangles == b.triangles &&
           a.texCoords == b.texCoords && a.texTriangles == b.texTriangles && a.edges == b.edges &&
           a.box == b.box && a.texture == b.texture;
}

TEST(MeshFile, ObsReadsEveryBlockAndBuildsEdges) {
    MeshData mesh;
    // Captured so that the expected texture failure line can be checked word for word.
    CaptureStderr();
    const bool read = readText(std::string(TetraObs) + TetraTexture, mesh);
    // The test program installs no image reader: the mesh is read, without a texture.
    EXPECT_EQ(GetCapturedStderr(), "Texture image cannot be loaded.\n");
    ASSERT_TRUE(read);
    const MeshData tetra = MeshTestShapes::tetrahedron();
    EXPECT_EQ(mesh.vertices, tetra.vertices);
    EXPECT_EQ(mesh.triangles, tetra.triangles);
    EXPECT_EQ(mesh.normals[0], Vec3d(-1, -1, -1)) << "normals are taken as they come";
    EXPECT_EQ(mesh.edges, tetra.edges);
    EXPECT_EQ(mesh.box, BBox3d(0, 0, 0, 1, 1, 1));
    ASSERT_EQ(mesh.texCoords.size(), 3u);
    EXPECT_EQ(mesh.texCoords[2], Pnt2d(0.5, 1));
    EXPECT_EQ(mesh.texTriangles.size(), 12u);
    // The texture stays 0 because the image could not be loaded.
    EXPECT_EQ(mesh.texture, 0u);

    // Read again into the same record: the same mesh.
    MeshData again = mesh;
    // Reading into a record that already holds this mesh must replace its vectors rather than add
    // to them; sameMesh would catch doubled vertices, indices or edges.
    CaptureStderr();
    const bool readAgain = readText(std::string(TetraObs) + TetraTexture, again);
    GetCapturedStderr();
    ASSERT_TRUE(readAgain);
    EXPECT_TRUE(sameMesh(mesh, again));
}

// Only the second word before the texture block is compared with "material"; without it the
// texture goes and the coordinates stay as they were.
TEST(MeshFile, ObsWithoutMaterialKeepsTextureCoordinates) {
    // None of these endings holds a texture block: there is no ending at all, an end line alone,
    // or a block whose second word is "end" rather than "material".
    for (const char* ending : {"", "end mesh\n", "material end\nimage x.jpg\n"}) {
        MeshData mesh;
        // The preset values show what the read changes: texture 5 must become 0, and the single
        // coordinate must remain.
        mesh.texCoords = {Pnt2d(7, 7)};
        mesh.texture = 5;
        ASSERT_TRUE(readText(std::string(TetraObs) + ending, mesh)) << ending;
        EXPECT_EQ(mesh.texture, 0u);
        EXPECT_EQ(mesh.texCoords.size(), 1u);
        EXPECT_EQ(mesh.triangles.size(), 12u);
    }
}

TEST(MeshFile, FirstLineSelectsTheFormat) {
    // The header line is dropped but its newline is kept, so each case can put its own first line
    // in front of the same body.
    const std::string obsBody = std::string(TetraObs).substr(std::string(TetraObs).find('\n'));
    const std::string vrmlBody = std::string(TetraVrml).substr(std::string(TetraVrml).find('\n'));
    struct Case {
        std::string text;
        std::size_t normalsOfVertex0IsRead;  // 1 for OBS (normals kept), 0 for VRML (recomputed)
    };
    // A header that mentions OBS anywhere, even next to VRML, is read as OBS; the "#VRML" header
    // selects VRML.
    const Case cases[] = {
        {"mesh OBS" + obsBody, 1},
        {"OBS and VRML" + obsBody, 1},
        {"#VRML V2.0 utf8" + vrmlBody, 0},
        {"VRML: see the OBS" + obsBody, 1},
    };
    for (const Case& c : cases) {
        MeshData mesh;
        // The VRML path prints progress lines, which are captured here to keep the test output
        // quiet.
        CaptureStdout();
        const bool read = readText(c.text, mesh);
        GetCapturedStdout();
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(mesh.triangles.size(), 12u);
        // Only the OBS path keeps the file's (-1, -1, -1) for vertex 0; the VRML path recomputes
        // the normals.
        EXPECT_EQ(mesh.normals[0] == Vec3d(-1, -1, -1), c.normalsOfVertex0IsRead == 1) << c.text;
    }
}

TEST(MeshFile, VrmlFindsBlocksInAnyOrderAndRecomputesNormals) {
    MeshData mesh;
    // Left over from an earlier textured read: a VRML read must clear the coordinates and the
    // indices and set texture back to 0.
    mesh.texCoords = {Pnt2d(1, 2)};
    mesh.texTriangles = {0, 0, 0};
    mesh.texture = 9;
    CaptureStdout();
    const bool read = readText(TetraVrml, mesh);
    // Each progress line appears once, in this order, and ASSERT stops the test if anything else
    // was printed.
    ASSERT_EQ(GetCapturedStdout(), "creating normals\ncreating triangles\ncreating edge\n");
    const MeshData tetra = MeshTestShapes::tetrahedron();
    EXPECT_EQ(mesh.vertices, tetra.vertices);
    EXPECT_EQ(mesh.triangles, tetra.triangles);
    // The normals are recomputed and equal those of the shape, not the vector block's values.
    EXPECT_EQ(mesh.normals, tetra.normals);
    EXPECT_EQ(mesh.edges, tetra.edges);
    EXPECT_EQ(mesh.texture, 0u);
    EXPECT_TRUE(mesh.texCoords.empty() && mesh.texTriangles.empty()) << "coordinates of an earlier file";

    MeshData again = mesh;
    CaptureStdout();
    const bool readAgain = readText(TetraVrml, again);
    GetCapturedStdout();
    ASSERT_TRUE(read && readAgain);
    EXPECT_TRUE(sameMesh(mesh, again));
}

struct DamagedCase {
    const char* what;
    std::string text;
};

// Replaces the first occurrence of from in the textured OBS text; EXPECT_NE names the pattern when
// it no longer occurs.
std::string obsWith(const std::string& from, const std::string& to) {
    std::string text = std::string(TetraObs) + TetraTexture;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

std::string vrmlWith(const std::string& from, const std::string& to) {
    std::string text = TetraVrml;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Outside input: every damage is reported once, naming the source, and the mesh stays as it was.
TEST(MeshFile, DamagedTextsLeaveTheMeshAsItWas) {
    const std::string full = std::string(TetraObs) + TetraTexture;
    // Each case breaks one rule: counts that are negative, too large or run past the end, numbers
    // that are not finite or not numbers, indices outside their tables, counts that do not match,
    // words and lines that are too long, and VRML blocks that are missing, empty, never closed or
    // cut short.
    const DamagedCase cases[] = {
        {"empty", ""},
        {"neither format", "PLY\n1 2 3\n"},
        {"first line too long", "OBS" + std::string(300, 'x') + "\n"},
        {"truncated after the header", "OBS\n"},
        {"negative vertex count", obsWith("count\n4\n0 0 0", "count\n-4\n0 0 0")},
        {"huge vertex count", obsWith("count\n4\n0 0 0", "count\n4000000000\n0 0 0")},
        {"vertex count beyond the file", obsWith("count\n4\n0 0 0", "count\n40\n0 0 0")},
        {"count not a number", obsWith("count\n4\n0 0 0", "count\nfour\n0 0 0")},
        {"truncated in the vertices", full.substr(0, full.find("1 0 0") + 2)},
        {"NaN coordinate", obsWith("0 1 0\n0 0 1", "0 nan 0\n0 0 1")},
        {"infinite coordinate", obsWith("0 1 0\n0 0 1", "0 1e999 0\n0 0 1")},
        {"garbage coordinate", obsWith("0 1 0\n0 0 1", "0 1x 0\n0 0 1")},
        {"normal count differs", obsWith("normal count\n4\n-1 -1 -1\n1 0 0\n", "normal count\n3\n-1 -1 -1\n")},
        {"index count not a multiple of 3", obsWith("index count\n12\n0 2 1", "index count\n11\n0 2 1")},
        {"index beyond the vertices", obsWith("1 2 3\ntexture", "1 2 4\ntexture")},
        {"negative index", obsWith("1 2 3\ntexture", "1 -2 3\ntexture")},
        {"truncated in the indices", full.substr(0, full.find("1 2 3\ntexture") + 2)},
        {"texture index beyond the coordinates", obsWith("0 1 2 0 1 2\nend", "0 1 2 0 1 3\nend")},
        {"texture index count differs", obsWith("index count\n12\n0 1 2", "index count\n9\n0 1 2")},
        {"texture coordinate count beyond the file", obsWith("coordinates\n3\n", "coordinates\n3000000\n")},
        {"no texture file name", std::string(TetraObs) + "texture material\nimage"},
        {"word too long", obsWith("vertex count", std::string(300, 'v') + " count")},
        {"VRML without points", vrmlWith("point", "pointless")},
        {"VRML without vectors", vrmlWith("vector", "vectors")},
        {"VRML block never closes", vrmlWith("0 0 1 ]", "0 0 1 ,")},
        {"VRML empty block", vrmlWith("[ 5 5 5, 5 5 5, 5 5 5, 5 5 5 ]", "[ ]")},
        {"VRML index beyond the points", vrmlWith("1 2 3 -1", "1 2 4 -1")},
        {"VRML negative index", vrmlWith("0 2 1 -1", "0 -2 1 -1")},
        {"VRML NaN point", vrmlWith("0 1 0", "0 NAN 0")},
        {"VRML truncated face", vrmlWith("1 2 3 -1 ]", "1 2")},
    };
    for (const DamagedCase& c : cases) {
        // Starting from a full cube with a texture coordinate, any partial write of vertices,
        // edges, box or coordinates shows up when sameMesh compares against before.
        MeshData mesh = MeshTestShapes::unitCube();
        mesh.texCoords = {Pnt2d(1, 2)};
        const MeshData before = mesh;
        CaptureStdout();
        CaptureStderr();
        EXPECT_FALSE(readText(c.text, mesh)) << c.what;
        const std::string errors = GetCapturedStderr();
        GetCapturedStdout();
        // rfind at position 0 tests whether the text starts with the prefix, so the line must
        // begin with the source name that readText passed in.
        EXPECT_EQ(errors.rfind("Error: mem: ", 0), 0u) << c.what << ": " << errors;
        // The first newline must also be the last character, so exactly one line was printed.
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << c.what << ": one line, not " << errors;
        EXPECT_TRUE(sameMesh(mesh, before)) << c.what;
    }
}

TEST(MeshFile, MissingFileIsReportedByName) {
    MeshData mesh = MeshTestShapes::tetrahedron();
    CaptureStderr();
    // Only the open fails, and the mesh keeps the 12 indices of the tetrahedron.
    EXPECT_FALSE(readMeshFile("/nonexistent/dir/mesh.obs", mesh));
    EXPECT_EQ(GetCapturedStderr(), "Error: cannot open mesh file /nonexistent/dir/mesh.obs\n");
    EXPECT_EQ(mesh.triangles.size(), 12u);
}

// A mesh file is named by a scene or a command line: what is not a regular file is refused at
// once, neither waited on (a FIFO without a writer) nor read without end (a device).
TEST(MeshFile, OnlyRegularFilesAreRead) {
    const std::string fifo = scratch::path("mesh-file-test.fifo");
    // Removes a FIFO left behind by an earlier run so that mkfifo can create it again.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer, a character device and a directory are the three kinds of non-regular
    // file tried here.
    for (const std::string& path : {fifo, std::string("/dev/zero"), testing::TempDir()}) {
        MeshData mesh = MeshTestShapes::tetrahedron();
        CaptureStderr();
        EXPECT_FALSE(readMeshFile(path.c_str(), mesh));
        EXPECT_EQ(GetCapturedStderr(), "Error: mesh file " + path + " is not a regular file.\n");
        EXPECT_EQ(mesh.triangles.size(), 12u);
    }
    // Removes the FIFO again so that the next run starts clean.
    unlink(fifo.c_str());
}

std::string dataFile(const char* name) {
    std::string here = __FILE__;
    // Finds the data directory from this source file's own path by cutting at the last "/tests/",
    // so __FILE__ must contain that part.
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

// The default files of the editor's working directory: closed, outward-facing meshes.
TEST(MeshFile, DefaultDataFilesAreClosedMeshes) {
    const struct {
        const char* file;
        Pnt3d inside;
        Pnt3d outside;
    } files[] = {{"cigarette.obs", {0.01, 0.005, 0.4}, {0.01, 0.005, 0.9}},
                 {"obstacle.obs", {0.1, 0.2, 0.3}, {0.9, 0.9, 0.1}}};
    for (const auto& f : files) {
        MeshData mesh;
        CaptureStderr();
        const bool read = readMeshFile(dataFile(f.file).c_str(), mesh);
        GetCapturedStderr();
        ASSERT_TRUE(read) << f.file;
        EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
        EXPECT_GT(mesh.triangles.size(), 0u);
        // A closed triangle mesh with T triangles has 3T/2 edges and 3T indices, so twice the edge
        // count equals the index count.
        EXPECT_EQ(mesh.edges.size() * 2, mesh.triangles.size()) << f.file << ": every edge between two triangles";
        for (const auto& sides : mesh.edgeTriangles) EXPECT_NE(sides.second, MeshData::NoTriangle) << f.file;
        EXPECT_TRUE(mesh.isInside(f.inside.x, f.inside.y, f.inside.z)) << f.file;
        EXPECT_FALSE(mesh.isInside(f.outside.x, f.outside.y, f.outside.z)) << f.file;
        // Like the cube test, this expects distance2 to be 0 for a point inside the mesh rather
        // than its distance to the surface.
        EXPECT_EQ(mesh.distance2(f.inside), 0.0);
    }
}

TEST(PlugMesh, SceneTextRoundTripAndDamage) {
    // The plug is created with nullptr as its argument and used on its own.
    std::unique_ptr<Plug> written(PlugMesh::create(nullptr));
    auto& source = static_cast<PlugMesh&>(*written).value();
    source = MeshTestShapes::tetrahedron();
    source.vertices[1] = Pnt3d(1.5, -2.25, 1e-7);
    std::ostringstream out;
    written->writeValue(out);
    // The text begins with the vertex count and the coordinates in default stream format, where
    // 1e-7 is written as 1e-07; the checked prefix ends at the next count.
    EXPECT_EQ(out.str().rfind("4 0 0 0 1.5 -2.25 1e-07 0 1 0 0 0 1 4 ", 0), 0u) << out.str();

    std::unique_ptr<Plug> read(PlugMesh::create(nullptr));
    // The trailing " rest" shows that readValue stops exactly where the value ends.
    std::istringstream in(out.str() + " rest");
    ASSERT_TRUE(read->readValue(in));
    const MeshData& copy = static_cast<PlugMesh&>(*read).value();
    EXPECT_EQ(copy.vertices, source.vertices);
    EXPECT_EQ(copy.triangles, source.triangles);
    EXPECT_EQ(copy.edges, source.edges) << "derived data is rebuilt";
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest") << "the links after the value are read next";

    // Each short value must be refused with an Error line, and copy, which refers to the value
    // inside the plug, must keep the vertices from the round trip.
    for (const char* damaged : {"-1 ", "3 0 0 0 ", "1 0 0 0 1 0 0 1 3 0 0 1 ", "1 0 0 0 2 0 0 1 0 0 1 0 ",
                                "1 0 0 0 1 0 0 1 2 0 0 ", "1 nan 0 0 1 0 0 1 0 "}) {
        std::istringstream bad(damaged);
        CaptureStderr();
        EXPECT_FALSE(read->readValue(bad)) << damaged;
        EXPECT_EQ(GetCapturedStderr().rfind("Error: ", 0), 0u) << damaged;
        EXPECT_EQ(copy.vertices, source.vertices) << damaged;
    }
}

}  // namespace
