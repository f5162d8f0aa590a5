#pragma once

#include "math/BBox3d.h"
#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/String.h"
#include "math/Vec3d.h"

#include <utility>
#include <vector>

// The triangle mesh shared by the mesh node and the obstacle: plain data owned by the plug
// that holds it, in the coordinates of its file. Invariants kept by the readers: a multiple of
// three vertex indices, each below the vertex count, and one normal per vertex; edges,
// edgeTriangles and box are derived by buildEdges and written by nothing else.
struct MeshData {
    std::vector<Pnt3d> vertices;
    std::vector<Vec3d> normals;
    std::vector<unsigned> triangles;
    // Every distinct edge once as (lower, higher) vertex index, in ascending order.
    std::vector<std::pair<unsigned, unsigned>> edges;
    // Per edge the positions in triangles of the first corners of its two triangles; an edge
    // of an open mesh that only one triangle uses has NoTriangle in the second place.
    std::vector<std::pair<int, int>> edgeTriangles;
    BBox3d box;
    unsigned texture = 0;  // OpenGL texture name, 0 for none
    std::vector<Pnt2d> texCoords;
    std::vector<unsigned> texTriangles;

    static constexpr int NoTriangle = -1;

    void buildEdges();
    void computeNormals();

    // Parity of the triangles crossed by the ray from the point towards +z. A ray through an
    // edge or a corner counts it once where the surface passes through (twice or not at all
    // where it folds back): a tie is decided as for a point moved by a vanishing amount. A
    // point sharing x and y with a vertex is first moved by a random amount below 5e-9 per
    // coordinate.
    bool isInside(double x, double y, double z) const;
    // Squared distance to the surface, 0 inside; the largest double without triangles.
    double distance2(const Pnt3d& p) const;
    // 1 within safe of the mesh (and inside), fading smoothly to 0 at safe + smooth.
    double proximityWeight(const Pnt3d& p, double safe, double smooth) const;

    // Points spread over the surface (per triangle, per edge, per vertex), moved depth inwards.
    void sampleOffsetSurface(std::vector<Pnt3d>& out, double depth, unsigned n) const;
    // One unit normal per point of sampleOffsetSurface with the same n, in the same order.
    void sampleNormals(std::vector<Vec3d>& out, unsigned n) const;

    // One GL_TRIANGLES batch, textured when the mesh has a texture and coordinates for every
    // corner; colour, transform and pick names are the caller's.
    void draw(bool flat) const;
    bool drawsTextured() const;

    // Replaces the texture by one made from an image file; on failure the mesh has none.
    void loadTexture(const String& fileName);

    // Corner c (0..2) of the triangle whose first corner sits at position t of triangles.
    const Pnt3d& corner(std::size_t t, int c) const { return vertices[triangles[t + c]]; }
    Vec3d faceNormal(std::size_t t) const;
};

// The exact squared distance from P to the closed triangle V0 V1 V2.
double distance2PointTriangle(const Pnt3d& V0, const Pnt3d& V1, const Pnt3d& V2, const Pnt3d& P);
