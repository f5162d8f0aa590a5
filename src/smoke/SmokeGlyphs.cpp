/*
 * Builds the two emitter glyphs with fixed-function OpenGL. The icosahedron's twelve vertices are
 * computed from a pole-and-two-ring layout, expanded once into per-corner vertex and normal arrays
 * held in a function-local static, and drawn from client arrays. The torus is drawn as quad strips
 * whose points and normals come from torusPoint.
 */
#include "smoke/SmokeGlyphs.h"

#include "math/Angles.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Ring radius and height of the ten ring vertices: Rho^2 + Zeta^2 = 4/5 + 1/5 = 1, so every vertex
// lies on the unit sphere.
constexpr double Rho = 0.8944271909999159;   // 2 / sqrt(5)
constexpr double Zeta = 0.4472135954999579;  // 1 / sqrt(5)

// Vertex names: 0 the north pole, 1 the south pole, 2 + m the upper ring at angle (2m + 1) pi / 5,
// 7 + m the lower ring at angle 2m pi / 5.
enum : int { North = 0, South = 1 };
// U maps an odd angle index to a name (U(1) = 2, U(9) = 6) and L maps an even one (L(0) = 7, L(8)
// = 11), so names run 0 to 11 with no gap.
constexpr int U(int k) { return 2 + (k - 1) / 2; }  // k = 1, 3, 5, 7, 9
constexpr int L(int k) { return 7 + k / 2; }        // k = 0, 2, 4, 6, 8

// Five triangles round each pole, then ten band triangles alternating between the rings;
// neighbours in a triangle are one angle step of pi/5 apart.
const int Triangles[20][3] = {
    {U(3), North, U(1)}, {U(5), North, U(3)}, {U(7), North, U(5)}, {U(9), North, U(7)}, {U(1), North, U(9)},
    {L(0), South, L(2)}, {L(2), South, L(4)}, {L(4), South, L(6)}, {L(6), South, L(8)}, {L(8), South, L(0)},
    {L(2), U(1), L(0)},  {L(4), U(3), L(2)},  {L(6), U(5), L(4)},  {L(8), U(7), L(6)},  {L(0), U(9), L(8)},
    {U(1), U(9), L(0)},  {U(3), U(1), L(2)},  {U(5), U(3), L(4)},  {U(7), U(5), L(6)},  {U(9), U(7), L(8)},
};

// Inverts the naming: name 4 is upper, giving k = 5 and angle pi; name 9 is lower, giving k = 4
// and angle 4pi/5.
Pnt3d vertex(int name) {
    if (name == North) return Pnt3d(0.0, 0.0, 1.0);
    if (name == South) return Pnt3d(0.0, 0.0, -1.0);
    const bool upper = name < 7;
    const int k = upper ? 2 * (name - 2) + 1 : 2 * (name - 7);
    const double angle = k * Pi / 5.0;
    return Pnt3d(Rho * std::cos(angle), Rho * std::sin(angle), upper ? Zeta : -Zeta);
}

// 60 vertices and 60 normals, three per triangle; each triangle's normal (b - a) x (c - a),
// not normalised.
struct Icosahedron {
    double vertices[180];
    double normals[180];

    Icosahedron() {
        for (int t = 0; t < 20; ++t) {
            const Pnt3d a = vertex(Triangles[t][0]), b = vertex(Triangles[t][1]), c = vertex(Triangles[t][2]);
            // The direction of the edge cross product follows the triangle's vertex order, so that
            // order decides which way the flat normal points.
            const Vec3d normal = (b - a).cross(c - a);
            const Pnt3d corners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k)
                for (int axis = 0; axis < 3; ++axis) {
                    // Triangle t fills nine doubles from 9t, corner k from 9t + 3k, so the last
                    // triangle ends at 9 * 19 + 8 = 179.
                    vertices[9 * t + 3 * k + axis] = corners[k][axis];
                    normals[9 * t + 3 * k + axis] = normal[axis];
                }
        }
    }
};

}  // namespace

void SmokeGlyphs::drawIcosahedron() {
    // Built on the first draw and reused by every later one.
    static const Icosahedron shape;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, shape.vertices);
    glNormalPointer(GL_DOUBLE, 0, shape.normals);
    // 60 corners are the 20 triangles of three.
    glDrawArrays(GL_TRIANGLES, 0, 60);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SmokeGlyphs::torusPoint(double u, double v, double r, Pnt3d& point, Vec3d& normal) {
    const double alpha = 2.0 * Pi * u, beta = 2.0 * Pi * v;
    // Distance from the z axis: the major radius 1 plus the tube's offset at angle beta.
    const double ring = 1.0 + r * std::cos(beta);
    point = Pnt3d(std::cos(alpha) * ring, std::sin(alpha) * ring, r * std::sin(beta));
    normal = Vec3d(std::cos(alpha) * std::cos(beta), std::sin(alpha) * std::cos(beta), std::sin(beta));
}

void SmokeGlyphs::drawTorus(int sections, int segments) {
    Pnt3d point;
    Vec3d normal;
    // Each section is one strip between u = i / sections and (i + 1) / sections; j runs up to
    // segments inclusive, so the strip closes at v = 1, where the points repeat those at v = 0.
    for (int i = 0; i < sections; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= segments; ++j) {
            const double v = double(j) / segments;
            for (int side = 0; side < 2; ++side) {
                torusPoint(double(i + side) / sections, v, 0.2, point, normal);
                glNormal3d(normal.x, normal.y, normal.z);
                glVertex3d(point.x, point.y, point.z);
            }
        }
        glEnd();
    }
}
