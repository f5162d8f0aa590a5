#include "scene/MeshData.h"

#include "math/Random.h"
#include "math/SmoothKernel.h"
#include "scene/MeshTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr double LargestDistance2 = 1.7976931e308;
// 1e-8 / 32767: a random integer 0..32767 scaled to an offset in [-5e-9, 5e-9].
constexpr double JitterStep = 3.051850947599719e-13;
constexpr double JitterHalfRange = 5e-9;

using Edge = std::pair<unsigned, unsigned>;

Edge edgeOf(unsigned a, unsigned b) { return a < b ? Edge(a, b) : Edge(b, a); }

BBox3d triangleBox(const Pnt3d& a, const Pnt3d& b, const Pnt3d& c) {
    return BBox3d(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}),
                  std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
}

double distance2PointSegment(const Pnt3d& a, const Pnt3d& b, const Pnt3d& p) {
    const Vec3d ab = b - a;
    const double l2 = ab.length2();
    double u = l2 > 0.0 ? dot(p - a, ab) / l2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    return (p - (a + ab * u)).length2();
}

// Which side of the line through a and b the point (x, y) lies on, in the xy plane: +1 left,
// -1 right, seen along a -> b. The ray of the inside test runs along z, so a triangle is
// crossed exactly when (x, y) lies on the same side of its three projected edges.
//
// A point on an edge (or at a corner) gets the side it would take if it were moved by
// (eps, eps^2) for a vanishing eps: then it lies on no edge, and of two triangles that meet
// along an edge exactly one claims it, or both or neither where the surface folds back there,
// so the parity stays right. The endpoints are taken in one fixed order, so both triangles of
// an edge compute the very same number and only its sign is flipped. 0 only for an edge of no
// length in the projection.
int sideOfEdge(const Pnt3d& a, const Pnt3d& b, double x, double y) {
    const bool swapped = b.x < a.x || (b.x == a.x && b.y < a.y);
    const Pnt3d& p = swapped ? b : a;
    const Pnt3d& q = swapped ? a : b;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double w = dx * (y - p.y) - dy * (x - p.x);
    int side = 0;
    if (w > 0.0)
        side = 1;
    else if (w < 0.0)
        side = -1;
    else if (dy != 0.0)
        side = dy < 0.0 ? 1 : -1;
    else if (dx != 0.0)
        side = dx > 0.0 ? 1 : -1;
    return swapped ? -side : side;
}

}  // namespace

Vec3d MeshData::faceNormal(std::size_t t) const {
    const Pnt3d& v0 = corner(t, 0);
    return cross(corner(t, 1) - v0, corner(t, 2) - v0);
}

void MeshData::buildEdges() {
    std::map<Edge, int> first;
    std::map<Edge, int> second;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const unsigned v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        for (int c = 0; c < 3; ++c) {
            const Edge e = edgeOf(v[c], v[(c + 1) % 3]);
            if (first.emplace(e, int(t)).second) continue;
            second[e] = int(t);
        }
    }
    edges.clear();
    edgeTriangles.clear();
    edges.reserve(first.size());
    edgeTriangles.reserve(first.size());
    for (const auto& [edge, t] : first) {
        const auto other = second.find(edge);
        edges.push_back(edge);
        edgeTriangles.emplace_back(t, other == second.end() ? NoTriangle : other->second);
    }
    box = vertices.empty() ? BBox3d() : BBox3d(vertices[0], vertices[0]);
    for (const Pnt3d& v : vertices)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], v[a]);
            box.hi[a] = std::max(box.hi[a], v[a]);
        }
}

void MeshData::computeNormals() {
    normals.assign(vertices.size(), Vec3d(0, 0, 0));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vec3d n = faceNormal(t).normalized();
        for (int c = 0; c < 3; ++c) normals[triangles[t + c]] += n;
    }
    for (Vec3d& n : normals) n.normalize();
}

bool MeshData::isInside(double x, double y, double z) const {
    if (!box.contains(Pnt3d(x, y, z))) return false;
    for (const Pnt3d& v : vertices)
        if (v.x == x && v.y == y) {
            // Drawn from the point itself: particles are judged on every thread of the pool.
            const std::array<int, 3> r = Random::drawnFrom(x, y, z);
            x += r[0] * JitterStep - JitterHalfRange;
            y += r[1] * JitterStep - JitterHalfRange;
            z += r[2] * JitterStep - JitterHalfRange;
            break;
        }
    const Pnt3d p(x, y, z);
    unsigned count = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Pnt3d& v0 = corner(t, 0);
        const Pnt3d& v1 = corner(t, 1);
        const Pnt3d& v2 = corner(t, 2);
        // Cheap rejections first: this runs for every particle of every frame.
        if (z > std::max({v0.z, v1.z, v2.z})) continue;
        if (x < std::min({v0.x, v1.x, v2.x}) || x > std::max({v0.x, v1.x, v2.x})) continue;
        if (y < std::min({v0.y, v1.y, v2.y}) || y > std::max({v0.y, v1.y, v2.y})) continue;
        const int side = sideOfEdge(v0, v1, x, y);
        if (side == 0 || sideOfEdge(v1, v2, x, y) != side || sideOfEdge(v2, v0, x, y) != side) continue;
        const Vec3d n = cross(v1 - v0, v2 - v0);
        if (n.z == 0.0) continue;
        if (dot(n, v0 - p) / n.z >= 0.0) ++count;
    }
    return count % 2 == 1;
}

double distance2PointTriangle(const Pnt3d& V0, const Pnt3d& V1, const Pnt3d& V2, const Pnt3d& P) {
    const Vec3d e0 = V1 - V0;
    const Vec3d e1 = V2 - V0;
    const Vec3d diff = V0 - P;
    const double a = e0.length2();
    const double b = dot(e0, e1);
    const double c = e1.length2();
    const double d = dot(e0, diff);
    const double e = dot(e1, diff);
    const double f = diff.length2();
    const double det = a * c - b * b;
    // A triangle without area (collinear or coincident corners) has no interior region: the
    // interior formula would divide 0 by 0. Its closest point lies on one of its sides.
    if (!(det > 0.0))
        return std::min({distance2PointSegment(V0, V1, P), distance2PointSegment(V1, V2, P),
                         distance2PointSegment(V2, V0, P)});
    double s = b * e - c * d;
    double t = b * d - a * e;
    auto quadratic = [&](double u, double v) {
        return u * (a * u + b * v + 2.0 * d) + v * (b * u + c * v + 2.0 * e) + f;
    };
    // Closest point on the side V0 V1 (t = 0) or V0 V2 (s = 0), parameter clamped to [0, 1].
    auto onSide01 = [&]() {
        if (d >= 0.0) return f;
        if (-d >= a) return a + 2.0 * d + f;
        return d * (-d / a) + f;
    };
    auto onSide02 = [&]() {
        if (e >= 0.0) return f;
        if (-e >= c) return c + 2.0 * e + f;
        return e * (-e / c) + f;
    };
    double d2 = 0.0;
    if (s + t <= det) {
        if (s < 0.0) {
            d2 = (t < 0.0 && d < 0.0) ? onSide01() : onSide02();  // regions 4 and 3
        } else if (t < 0.0) {
            d2 = onSide01();  // region 5
        } else {
            s /= det;  // region 0: inside
            t /= det;
            d2 = quadratic(s, t);
        }
    } else if (s < 0.0) {  // region 2
        const double tmp0 = b + d;
        const double tmp1 = c + e;
        if (tmp1 > tmp0) {
            const double numer = tmp1 - tmp0;
            const double denom = a - 2.0 * b + c;
            if (numer >= denom) {
                d2 = a + 2.0 * d + f;
            } else {
                s = numer / denom;
                d2 = quadratic(s, 1.0 - s);
            }
        } else if (tmp1 <= 0.0) {
            d2 = c + 2.0 * e + f;
        } else {
            d2 = onSide02();
        }
    } else if (t < 0.0) {  // region 6
        const double tmp0 = b + e;
        const double tmp1 = a + d;
        if (tmp1 > tmp0) {
            const double numer = tmp1 - tmp0;
            const double denom = a - 2.0 * b + c;
            if (numer >= denom) {
                d2 = c + 2.0 * e + f;
            } else {
                t = numer / denom;
                d2 = quadratic(1.0 - t, t);
            }
        } else if (tmp1 <= 0.0) {
            d2 = a + 2.0 * d + f;
        } else {
            d2 = onSide01();
        }
    } else {  // region 1
        const double numer = c + e - b - d;
        if (numer <= 0.0) {
            d2 = c + 2.0 * e + f;
        } else {
            const double denom = a - 2.0 * b + c;
            if (numer >= denom) {
                d2 = a + 2.0 * d + f;
            } else {
                s = numer / denom;
                d2 = quadratic(s, 1.0 - s);
            }
        }
    }
    return d2 < 0.0 ? 0.0 : d2;  // rounding of the quadratic form near the surface
}

double MeshData::distance2(const Pnt3d& p) const {
    if (isInside(p.x, p.y, p.z)) return 0.0;
    double best = LargestDistance2;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Pnt3d& v0 = corner(t, 0);
        const Pnt3d& v1 = corner(t, 1);
        const Pnt3d& v2 = corner(t, 2);
        if (!(triangleBox(v0, v1, v2).distance2(p) < best)) continue;
        const double d2 = distance2PointTriangle(v0, v1, v2, p);
        if (d2 < best) best = d2;
    }
    return best;
}

double MeshData::proximityWeight(const Pnt3d& p, double safe, double smooth) const {
    if (triangles.empty()) return 0.0;
    const double f = safe + smooth;
    for (int a = 0; a < 3; ++a)
        if (!(box.lo[a] - f <= p[a] && p[a] < box.hi[a] + f)) return 0.0;
    const double d2 = distance2(p);
    if (d2 >= f * f) return 0.0;
    if (d2 <= safe * safe) return 1.0;
    const double beyond = std::sqrt(d2) - safe;
    return smoothKernel(beyond * beyond, smooth * smooth);
}

void MeshData::sampleOffsetSurface(std::vector<Pnt3d>& out, double depth, unsigned n) const {
    // A record filled by hand without normals is sampled on its surface rather than read past
    // the end of its normals.
    if (normals.size() < vertices.size()) {
        MeshData withNormals = *this;
        withNormals.normals.resize(vertices.size(), Vec3d(0, 0, 0));
        withNormals.sampleOffsetSurface(out, depth, n);
        return;
    }
    if (n >= 2) {
        const double step = 1.0 / n;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const unsigned i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            for (unsigned j = 1; j < n; ++j)
                for (unsigned k = 1; k < n; ++k) {
                    if (j + k >= n) continue;
                    const double wj = j * step;
                    const double wk = k * step;
                    const double w0 = 1.0 - wj - wk;
                    const Pnt3d q = vertices[i0] * w0 + vertices[i1] * wj + vertices[i2] * wk;
                    const Vec3d m = (normals[i0] * w0 + normals[i1] * wj + normals[i2] * wk).normalized();
                    out.push_back(q - m * depth);
                }
        }
        for (const Edge& edge : edges)
            for (unsigned j = 1; j < n; ++j) {
                const double u = j * step;
                const Pnt3d q = vertices[edge.first] * (1.0 - u) + vertices[edge.second] * u;
                const Vec3d m = normals[edge.first] * (1.0 - u) + normals[edge.second] * u;
                out.push_back(q - m * depth);
            }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) out.push_back(vertices[i] - normals[i] * depth);
}

void MeshData::sampleNormals(std::vector<Vec3d>& out, unsigned n) const {
    if (n >= 2) {
        const std::size_t perTriangle = std::size_t(n - 1) * (n - 2) / 2;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) out.insert(out.end(), perTriangle, faceNormal(t).normalized());
        for (const std::pair<int, int>& sides : edgeTriangles) {
            Vec3d sum = faceNormal(std::size_t(sides.first)).normalized();
            if (sides.second != NoTriangle) sum += faceNormal(std::size_t(sides.second)).normalized();
            out.insert(out.end(), n - 1, sum.normalized());
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) out.push_back(i < normals.size() ? normals[i] : Vec3d(0, 0, 0));
}

bool MeshData::drawsTextured() const {
    if (texture == 0 || texTriangles.size() < triangles.size()) return false;
    for (unsigned i : texTriangles)
        if (i >= texCoords.size()) return false;
    return true;
}

void MeshData::draw(bool flat) const {
    const bool textured = drawsTextured();
    const bool smooth = !flat && normals.size() >= vertices.size();
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    glBegin(GL_TRIANGLES);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (!smooth) {
            const Vec3d n = faceNormal(t);
            glNormal3d(n.x, n.y, n.z);
        }
        for (std::size_t c = t; c < t + 3; ++c) {
            const unsigned v = triangles[c];
            if (smooth) glNormal3d(normals[v].x, normals[v].y, normals[v].z);
            if (textured) glTexCoord2d(texCoords[texTriangles[c]].x, texCoords[texTriangles[c]].y);
            glVertex3d(vertices[v].x, vertices[v].y, vertices[v].z);
        }
    }
    glEnd();
    if (textured) glDisable(GL_TEXTURE_2D);
}

void MeshData::loadTexture(const String& fileName) { texture = MeshTexture::replace(texture, fileName); }
