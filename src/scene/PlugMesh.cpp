/*
 * Turns a mesh plug's value into scene-file text and back: three counted lists of vertices,
 * normals and triangle indices. Reading builds a local MeshData, checks it, derives its edges and
 * only then moves it into the plug.
 */
#include "scene/PlugMesh.h"

#include "graph/PlugText.h"
#include "graph/SceneTokens.h"

#include <cmath>
#include <ostream>

namespace {

void writeCount(std::ostream& out, std::size_t n) {
    PlugText::writeInteger(out, static_cast<long long>(n));
    out << ' ';
}

void writeTriple(std::ostream& out, double x, double y, double z) {
    for (double e : {x, y, z}) {
        PlugText::writeNumber(out, e);
        out << ' ';
    }
}

// A coordinate that is NaN or infinite is rejected through SceneTokens::fail, so such a value
// never reaches the mesh.
bool readTriple(std::istream& in, double* xyz) {
    if (!PlugText::readNumbers(in, xyz, 3)) return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(xyz[i])) return SceneTokens::fail(in, "a mesh coordinate is not a finite number.");
    return true;
}

}  // namespace

const String& PlugMesh::staticTypeName() {
    static const String name("PlugMesh");
    return name;
}

Plug* PlugMesh::create(DataBlock* block) {
    PlugMesh* plug = new PlugMesh(block);
    plug->allocData();
    return plug;
}

void PlugMesh::writeValue(std::ostream& out) const {
    static const MeshData empty;
    // Without storage an empty mesh is written, which gives three zero counts: "0 0 0 ".
    const MeshData& mesh = hasStorage() ? value() : empty;
    writeCount(out, mesh.vertices.size());
    for (const Pnt3d& v : mesh.vertices) writeTriple(out, v.x, v.y, v.z);
    writeCount(out, mesh.normals.size());
    for (const Vec3d& n : mesh.normals) writeTriple(out, n.x, n.y, n.z);
    writeCount(out, mesh.triangles.size());
    // Indices are written the same way as counts, each as an integer followed by a blank; a single
    // triangle over three vertices ends in "3 0 1 2 ".
    for (unsigned i : mesh.triangles) writeCount(out, i);
}

bool PlugMesh::readValue(std::istream& in) {
    // Every failure returns before the plug is touched, so a bad mesh leaves the old value in
    // place.
    MeshData mesh;
    double xyz[3];
    int n = 0;
    if (!PlugText::readCount(in, n, 6)) return false;
    mesh.vertices.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        if (!readTriple(in, xyz)) return false;
        mesh.vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    if (!PlugText::readCount(in, n, 6)) return false;
    // Normals must match vertices one to one: 4 vertices with 3 normals fail here.
    if (std::size_t(n) != mesh.vertices.size())
        return SceneTokens::fail(in, "a mesh has not one normal per vertex in scene file.");
    mesh.normals.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        if (!readTriple(in, xyz)) return false;
        mesh.normals.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    if (!PlugText::readCount(in, n, 2)) return false;
    // Indices come three to a triangle: a count of 7 fails before any index is read.
    if (n % 3 != 0) return SceneTokens::fail(in, "a mesh index count is not a multiple of 3 in scene file.");
    mesh.triangles.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        int index = 0;
        if (!PlugText::readInt(in, index)) return false;
        // With 4 vertices the valid indices are 0 through 3; an index of 4 or -1 fails.
        if (index < 0 || std::size_t(index) >= mesh.vertices.size())
            return SceneTokens::fail(in, "a mesh index is out of range in scene file.");
        mesh.triangles.push_back(unsigned(index));
    }
    // Edges are derived from the triangles just read, because they are not stored in the text.
    mesh.buildEdges();
    if (!hasStorage()) allocData();
    if (hasStorage()) value() = std::move(mesh);
    return true;
}
