/*
 * Builds small closed test meshes by filling vertex and triangle-index lists, then passing each
 * through finished, which computes normals and then builds edges before returning the mesh.
 */
#include "MeshTestShapes.h"

namespace MeshTestShapes {

namespace {

MeshData finished(MeshData mesh) {
    mesh.computeNormals();
    mesh.buildEdges();
    return mesh;
}

}  // namespace

MeshData unitCube() {
    MeshData m;
    // Bit 0 of i gives x, bit 1 gives y and bit 2 gives z: i = 5 (binary 101) is the corner (1, 0,
    // 1).
    for (int i = 0; i < 8; ++i) m.vertices.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    m.triangles = {0, 2, 3, 0, 3, 1,   // z = 0, facing -z
                   4, 5, 7, 4, 7, 6,   // z = 1
                   0, 1, 5, 0, 5, 4,   // y = 0
                   2, 6, 7, 2, 7, 3,   // y = 1
                   0, 4, 6, 0, 6, 2,   // x = 0
                   1, 3, 7, 1, 7, 5};  // x = 1
    return finished(m);
}

MeshData tetrahedron() {
    MeshData m;
    m.vertices = {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(0, 1, 0), Pnt3d(0, 0, 1)};
    m.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    return finished(m);
}

MeshData octahedron() {
    MeshData m;
    m.vertices = {Pnt3d(1, 0, 0), Pnt3d(-1, 0, 0), Pnt3d(0, 1, 0),
                  Pnt3d(0, -1, 0), Pnt3d(0, 0, 1), Pnt3d(0, 0, -1)};
    m.triangles = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    return finished(m);
}

}  // namespace MeshTestShapes
