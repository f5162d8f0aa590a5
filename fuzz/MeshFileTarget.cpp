/*
 * Reads a fuzzed mesh from memory and, when it is accepted, runs the mesh's inside, distance,
 * proximity and surface sampling queries; their results are thrown away, so only crashes count.
 */
#include "MeshFileTarget.h"

#include "commands/MemoryInput.h"
#include "scene/MeshData.h"
#include "scene/MeshFile.h"

#include <vector>

int MeshFileTarget::run(const std::uint8_t* data, std::size_t size) {
    MemoryInput in(reinterpret_cast<const char*>(data), size);
    MeshData mesh;
    // A failed read returns 0, so the input can still enter the corpus.
    if (readMesh(in, mesh, String("fuzz mesh")).fail()) return 0;
    const Pnt3d probes[] = {Pnt3d(0, 0, 0), mesh.box.lo, mesh.box.hi, Pnt3d(0.1, 0.2, 0.3)};
    for (const Pnt3d& p : probes) {
        mesh.isInside(p.x, p.y, p.z);
        mesh.distance2(p);
        mesh.proximityWeight(p, 0.05, 0.1);
    }
    std::vector<Pnt3d> points;
    std::vector<Vec3d> normals;
    mesh.sampleOffsetSurface(points, 0.01, 2);
    mesh.sampleNormals(normals, 2);
    return 0;
}
