#pragma once

#include "scene/MeshData.h"

// Small closed meshes with known answers, outward-facing, edges and box built.
namespace MeshTestShapes {

// The unit cube [0, 1]^3, two triangles per face.
MeshData unitCube();
// The tetrahedron with corners at the origin and on the three unit axes.
MeshData tetrahedron();
// The octahedron with its six corners at +-1 on the axes: rays along z from points on the z
// axis pass exactly through its top and bottom corners.
MeshData octahedron();

}  // namespace MeshTestShapes
