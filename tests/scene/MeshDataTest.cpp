#include "MeshTestShapes.h"

#include "math/Random.h"
#include "math/SmoothKernel.h"
#include "scene/MeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using MeshTestShapes::octahedron;
using MeshTestShapes::tetrahedron;
using MeshTestShapes::unitCube;

constexpr double Largest = 1.7976931e308;

TEST(MeshData, EdgesOfAClosedMeshHaveTwoTrianglesEach) {
    const MeshData cube = unitCube();
    ASSERT_EQ(cube.edges.size(), 18u);  // 12 sides of the cube and 6 face diagonals
    ASSERT_EQ(cube.edgeTriangles.size(), cube.edges.size());
    for (std::size_t k = 0; k < cube.edges.size(); ++k) {
        const auto [a, b] = cube.edges[k];
        EXPECT_LT(a, b);
        if (k > 0) {
            EXPECT_LT(cube.edges[k - 1], cube.edges[k]);
        }
        const auto [t0, t1] = cube.edgeTriangles[k];
        EXPECT_LT(t0, t1) << "first triangle in order first";
        for (int t : {t0, t1}) {
            ASSERT_EQ(t % 3, 0);
            const std::set<unsigned> corners(cube.triangles.begin() + t, cube.triangles.begin() + t + 3);
            EXPECT_TRUE(corners.count(a) && corners.count(b)) << "edge " << a << "-" << b;
        }
    }
    EXPECT_EQ(cube.box, BBox3d(0, 0, 0, 1, 1, 1));
}

TEST(MeshData, EdgeOfAnOpenMeshHasNoSecondTriangle) {
    MeshData m;
    m.vertices = {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(0, 1, 0)};
    m.triangles = {0, 1, 2};
    m.computeNormals();
    m.buildEdges();
    ASSERT_EQ(m.edgeTriangles.size(), 3u);
    for (const auto& sides : m.edgeTriangles) EXPECT_EQ(sides, std::make_pair(0, MeshData::NoTriangle));
    std::vector<Vec3d> normals;
    m.sampleNormals(normals, 2);
    for (const Vec3d& n : normals) EXPECT_EQ(n, Vec3d(0, 0, 1));
}

TEST(MeshData, NormalsAreUnitAndZeroForAreaLessTriangles) {
    MeshData m;
    m.vertices = {Pnt3d(0, 0, 0), Pnt3d(2, 0, 0), Pnt3d(0, 2, 0), Pnt3d(5, 5, 5)};
    m.triangles = {0, 1, 2, 3, 3, 3};
    m.computeNormals();
    ASSERT_EQ(m.normals.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.normals[i], Vec3d(0, 0, 1));
    EXPECT_EQ(m.normals[3], Vec3d(0, 0, 0));
}

struct InsideCase {
    Pnt3d p;
    bool inside;
};

TEST(MeshData, InsideByRayParity) {
    const MeshData cube = unitCube();
    const MeshData tetra = tetrahedron();
    const InsideCase cubeCases[] = {
        {{0.3, 0.6, 0.5}, true},  {{0.1, 0.9, 0.2}, true},   {{0.0, 0.6, 0.5}, true},  // box closed below
        {{0.3, 0.6, 1.5}, false}, {{0.3, 0.6, -0.5}, false}, {{1.5, 0.3, 0.5}, false},
        {{0.3, 0.6, 1.0}, false},  // box open above
    };
    for (const InsideCase& c : cubeCases) EXPECT_EQ(cube.isInside(c.p.x, c.p.y, c.p.z), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    const InsideCase tetraCases[] = {
        {{0.1, 0.1, 0.1}, true}, {{0.2, 0.3, 0.4}, true}, {{0.4, 0.4, 0.4}, false}, {{0.9, 0.9, 0.1}, false},
    };
    for (const InsideCase& c : tetraCases) EXPECT_EQ(tetra.isInside(c.p.x, c.p.y, c.p.z), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_FALSE(MeshData().isInside(0, 0, 0));
    EXPECT_FALSE(cube.isInside(std::nan(""), 0.5, 0.5));
}

// On a cube made of two triangles per face the ray from a point with x = y runs through the
// diagonal of the top face, shared by its two triangles: it must cross the surface once there.
// On the octahedron the rays from points with x = 0 or y = 0 run through the edges where two
// slanted faces meet. Points on the surface itself are left out; everything else of a grid
// that hits those diagonals and edges again and again must be told apart exactly.
TEST(MeshData, RaysThroughDiagonalsAndSharedEdgesCrossOnce) {
    const MeshData cube = unitCube();
    const InsideCase cubeCases[] = {
        {{0.5, 0.5, 0.5}, true},    {{0.25, 0.25, 0.75}, true}, {{0.8, 0.8, 0.1}, true},
        {{0.5, 0.0, 0.5}, true},  // on a side face, whose top edge the ray follows
    };
    for (const InsideCase& c : cubeCases)
        EXPECT_EQ(cube.isInside(c.p.x, c.p.y, c.p.z), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(cube.distance2(Pnt3d(0.5, 0.5, 0.5)), 0.0);
    EXPECT_EQ(cube.proximityWeight(Pnt3d(0.5, 0.5, 0.5), 0.01, 0.01), 1.0);

    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j)
            for (int k = 1; k < 8; ++k)
                ASSERT_TRUE(cube.isInside(i / 8.0, j / 8.0, k / 8.0)) << i << " " << j << " " << k;

    const MeshData octa = octahedron();
    int onEdgeRays = 0;
    for (int i = -7; i <= 7; ++i)
        for (int j = -7; j <= 7; ++j)
            for (int k = -7; k <= 7; ++k) {
                const int l1 = std::abs(i) + std::abs(j) + std::abs(k);
                if (l1 == 8) continue;
                if (i == 0 || j == 0) ++onEdgeRays;
                ASSERT_EQ(octa.isInside(i / 8.0, j / 8.0, k / 8.0), l1 < 8) << i << " " << j << " " << k;
            }
    EXPECT_GT(onEdgeRays, 300);
}

// The ray from the centre of the octahedron runs exactly through its top corner, shared by four
// triangles: only the jitter makes it count once. Its numbers come from the point, not from the
// shared generator, which particles judged on several threads at once would race on.
TEST(MeshData, RayThroughACornerIsJitteredWithoutTheSharedGenerator) {
    Random::srand(11);
    const int next = Random::rand();
    const MeshData octa = octahedron();
    Random::srand(11);
    EXPECT_TRUE(octa.isInside(0, 0, 0));
    EXPECT_TRUE(octa.isInside(0.1, 0.2, 0.1));
    EXPECT_EQ(Random::rand(), next);
}

// Points within the jitter of a corner, along a ray through it: the jitter alone says which are
// inside, and it says the same for a point whenever it is asked, in any order after any seed.
TEST(MeshData, AJitteredAnswerDependsOnThePointAlone) {
    const MeshData octa = octahedron();
    std::vector<Pnt3d> points;
    for (int k = -40; k <= 40; ++k) {
        const double offset = k * 1e-10;
        points.emplace_back(-1, 0, offset);
        points.emplace_back(0, -1, offset);
        points.emplace_back(0, 0, -1 + std::abs(offset));
    }
    auto answers = [&octa](const std::vector<Pnt3d>& asked, unsigned seed) {
        Random::srand(seed);
        std::vector<bool> inside;
        for (const Pnt3d& p : asked) inside.push_back(octa.isInside(p.x, p.y, p.z));
        return inside;
    };
    const std::vector<bool> first = answers(points, 1);
    const std::vector<bool> reversed = answers(std::vector<Pnt3d>(points.rbegin(), points.rend()), 2);
    int inside = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(first[i], reversed[points.size() - 1 - i]) << points[i].x << " " << points[i].y << " " << points[i].z;
        inside += first[i];
    }
    // Not decided alike for all: the jitter is what decides.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, int(points.size()));
}

struct TriangleCase {
    const char* region;
    Pnt3d p;
    double d2;
};

TEST(MeshData, PointTriangleDistanceInEveryRegion) {
    const Pnt3d v0(0, 0, 0), v1(1, 0, 0), v2(0, 1, 0);
    const TriangleCase cases[] = {
        {"interior", {0.25, 0.25, 2}, 4},     {"corner V0", {-1, -1, 1}, 3},
        {"corner V1", {3, -1, 0}, 5},         {"corner V2", {-1, 3, 0}, 5},
        {"side V0 V1", {0.5, -2, 0}, 4},      {"side V0 V2", {-2, 0.5, 1}, 5},
        {"side V1 V2", {1, 1, 0}, 0.5},       {"on the face", {0.2, 0.2, 0}, 0},
        {"corner V1 from beyond", {2, 0.5, 0}, 1.25}, {"corner V2 from beyond", {-0.5, 2, 0}, 1.25},
        {"side V1 V2 from beyond", {0.8, 0.8, 1}, 0.18 + 1},
    };
    for (const TriangleCase& c : cases)
        EXPECT_NEAR(distance2PointTriangle(v0, v1, v2, c.p), c.d2, 1e-12) << c.region;
    // Corner order does not matter.
    EXPECT_NEAR(distance2PointTriangle(v2, v0, v1, Pnt3d(3, -1, 0)), 5, 1e-12);
}

// A triangle without area has no interior; its distance is that of its sides, not 0/0.
TEST(MeshData, PointTriangleDistanceOfDegenerateTriangles) {
    EXPECT_DOUBLE_EQ(distance2PointTriangle(Pnt3d(0, 0, 0), Pnt3d(1, 0, 0), Pnt3d(2, 0, 0), Pnt3d(1, 1, 0)), 1.0);
    EXPECT_DOUBLE_EQ(distance2PointTriangle(Pnt3d(0, 0, 0), Pnt3d(2, 0, 0), Pnt3d(1, 0, 0), Pnt3d(3, 0, 0)), 1.0);
    EXPECT_DOUBLE_EQ(distance2PointTriangle(Pnt3d(1, 1, 1), Pnt3d(1, 1, 1), Pnt3d(1, 1, 1), Pnt3d(1, 1, 3)), 4.0);
}

TEST(MeshData, DistanceToFacesEdgesAndCorners) {
    const MeshData cube = unitCube();
    EXPECT_EQ(cube.distance2(Pnt3d(0.3, 0.6, 0.4)), 0.0);
    EXPECT_NEAR(cube.distance2(Pnt3d(0.5, 0.5, 3)), 4.0, 1e-12);
    EXPECT_NEAR(cube.distance2(Pnt3d(0.3, -0.5, 0.6)), 0.25, 1e-12);
    EXPECT_NEAR(cube.distance2(Pnt3d(2, 2, 0.5)), 2.0, 1e-12);
    EXPECT_NEAR(cube.distance2(Pnt3d(-1, -1, -1)), 3.0, 1e-12);
    const MeshData tetra = tetrahedron();
    EXPECT_NEAR(tetra.distance2(Pnt3d(1, 1, 1)), 4.0 / 3.0, 1e-12);  // to the slanted face
    EXPECT_EQ(MeshData().distance2(Pnt3d(0, 0, 0)), Largest);
}

TEST(MeshData, ProximityWeightFadesFromSafeToSafePlusSmooth) {
    const MeshData cube = unitCube();
    const double safe = 0.5, smooth = 1.0;
    auto above = [&](double h) { return cube.proximityWeight(Pnt3d(0.5, 0.5, 1 + h), safe, smooth); };
    EXPECT_EQ(cube.proximityWeight(Pnt3d(0.3, 0.6, 0.4), safe, smooth), 1.0);
    EXPECT_EQ(above(0.25), 1.0);
    EXPECT_EQ(above(0.5), 1.0);
    EXPECT_NEAR(above(1.0), smoothKernel(0.25, 1.0), 1e-12);
    EXPECT_EQ(above(1.5), 0.0);
    EXPECT_GT(above(1.49), 0.0);
    EXPECT_LT(above(1.49), 1e-3);
    EXPECT_EQ(cube.proximityWeight(Pnt3d(0.5, 0.5, 2.6), safe, smooth), 0.0);
    EXPECT_EQ(MeshData().proximityWeight(Pnt3d(0, 0, 0), safe, smooth), 0.0);
}

TEST(MeshData, SamplesCountAndPlacement) {
    const MeshData tetra = tetrahedron();  // 4 triangles, 6 edges, 4 vertices
    const std::pair<unsigned, std::size_t> counts[] = {{0, 4}, {1, 4}, {2, 6 + 4}, {3, 4 + 12 + 4}, {5, 4 * 6 + 6 * 4 + 4}};
    for (const auto& [n, count] : counts) {
        std::vector<Pnt3d> points(1, Pnt3d(9, 9, 9));  // appended to, never cleared
        std::vector<Vec3d> normals;
        tetra.sampleOffsetSurface(points, 0.1, n);
        tetra.sampleNormals(normals, n);
        EXPECT_EQ(points.size(), count + 1) << n;
        EXPECT_EQ(normals.size(), count) << n;
        for (const Vec3d& v : normals) EXPECT_NEAR(v.length(), 1.0, 1e-12);
    }

    // n = 3: the first triangle's centroid, then thirds of the first edge, then the vertices.
    std::vector<Pnt3d> points;
    std::vector<Vec3d> normals;
    tetra.sampleOffsetSurface(points, 0.0, 3);
    tetra.sampleNormals(normals, 3);
    const Pnt3d centroid = (tetra.vertices[0] + tetra.vertices[2] + tetra.vertices[1]) / 3.0;
    EXPECT_NEAR((points[0] - centroid).length(), 0.0, 1e-15);
    EXPECT_EQ(normals[0], Vec3d(0, 0, -1));
    const auto [a, b] = tetra.edges[0];
    EXPECT_NEAR((points[4] - (tetra.vertices[a] * (2.0 / 3) + tetra.vertices[b] * (1.0 / 3))).length(), 0.0, 1e-15);
    EXPECT_EQ(points[16], tetra.vertices[0]);
    EXPECT_EQ(normals[16], tetra.normals[0]);
    // The edge (0, 1) lies between the faces facing -z and -y.
    EXPECT_NEAR((normals[4] - Vec3d(0, -1, -1).normalized()).length(), 0.0, 1e-15);

    // Offsets move points against the normals.
    std::vector<Pnt3d> deep;
    tetra.sampleOffsetSurface(deep, 0.1, 3);
    const Vec3d m = ((tetra.normals[0] + tetra.normals[2] + tetra.normals[1]) / 3.0).normalized();
    EXPECT_NEAR((deep[0] - (centroid - m * 0.1)).length(), 0.0, 1e-15);
    EXPECT_EQ(deep[16], tetra.vertices[0] - tetra.normals[0] * 0.1);

    // Without normals the points lie on the surface, as many as with them.
    MeshData bare = tetra;
    bare.normals.clear();
    std::vector<Pnt3d> onSurface;
    std::vector<Vec3d> bareNormals;
    bare.sampleOffsetSurface(onSurface, 0.1, 3);
    bare.sampleNormals(bareNormals, 3);
    EXPECT_EQ(onSurface.size(), 20u);
    EXPECT_EQ(bareNormals.size(), 20u);
    EXPECT_EQ(onSurface[16], tetra.vertices[0]);
}

}  // namespace
