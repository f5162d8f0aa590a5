/*
 * Builds one particle's splat. build collapses a particle with zero age weight to a transparent
 * point. Otherwise it projects the shape onto the view plane from viewPlane and takes the
 * projected 2 x 2 matrix's eigenvalues and eigenvector (eigenvector2) as the ellipse axes, sized
 * by axisLength. It places the corners of the texture region along those axes and gives all four
 * one colour, mixed from the look, facingNormal and the particle's transmittance; noNaN and the
 * finiteness checks keep NaN out of every output.
 */
#include "smoke/SplatBuilder.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// A shape this close to the identity is drawn as a round splat.
constexpr double RoundTolerance = 1e-6;
// A discriminant within this of zero counts as a repeated eigenvalue; below minus this, the
// eigenvalues count as complex.
constexpr double DiscriminantTolerance = 1e-8;
constexpr double ShortestAxis = 1e-6;
constexpr double LongestAxis = 2.0;
constexpr double SmallestDirection = 1e-6;

// The two axes of the view plane: u across the most perpendicular coordinate axis, v = u x n.
void viewPlane(const Vec3d& n, Vec3d& u, Vec3d& v) {
    Vec3d e;
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // e is the axis with the smallest component of n, with ties going to z, then y. Example: n =
    // (0, 0, 1) picks y, so u = (0, 1, 0) and v = (1, 0, 0).
    if (ax < ay && ax < az)
        e = Vec3d(1.0, 0.0, 0.0);
    else if (ay < az)
        e = Vec3d(0.0, 1.0, 0.0);
    else
        e = Vec3d(0.0, 0.0, 1.0);
    u = (e - n * e.dot(n)).normalized();
    v = u.cross(n);
}

// The eigenvector of lambda of the 2 x 2 matrix, from the pivot of largest magnitude (later
// entries win ties in the order b11, b21, b12, b22); (1, 0) when there is none.
void eigenvector2(double a11, double a12, double a21, double a22, double lambda, double& x1, double& x2) {
    const double b[4] = {a11 - lambda, a21, a12, a22 - lambda};  // b11, b21, b12, b22
    int pivot = -1;
    double largest = 0.0;
    for (int k = 0; k < 4; ++k)
        if (std::fabs(b[k]) >= largest && b[k] != 0.0) {
            largest = std::fabs(b[k]);
            pivot = k;
        }
    const double b11 = b[0], b21 = b[1], b12 = b[2], b22 = b[3];
    x1 = 1.0;
    x2 = 0.0;
    switch (pivot) {
        case 0: x1 = -b12 / b11; x2 = 1.0; break;
        case 1: x1 = -b22 / b21; x2 = 1.0; break;
        case 2: x1 = 1.0; x2 = -b11 / b12; break;
        case 3: x1 = 1.0; x2 = -b21 / b22; break;
        default: break;
    }
}

// Example: lambda 1 gives 1.414; lambda 3 gives 2.449, clamped to 2.
double axisLength(double lambda) { return std::clamp(std::sqrt(2.0 * std::fabs(lambda)), ShortestAxis, LongestAxis); }

// The direction of S^-1 n without dividing by the determinant: the adjugate, turned by its sign.
Vec3d facingNormal(const Mat3d& s, const Vec3d& n) {
    Mat3d adj;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // adj(r, c) is the cofactor of s(c, r); the cyclic indices carry its sign, so adj * n
            // = det(s) S^-1 n.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            adj(r, c) = s(r1, c1) * s(r2, c2) - s(r1, c2) * s(r2, c1);
        }
    Vec3d normal = adj * n;
    // Flipping by the determinant's sign keeps the direction of S^-1 n; a result that is not
    // finite falls back to n.
    if (s.determinant() < 0.0) normal = -normal;
    normal.normalize();
    return SmokeParticle::isFinite(normal) ? normal : n;
}

double noNaN(double x) { return x == x ? x : 0.0; }

}  // namespace

void SplatBuilder::Diagnostics::print() const {
    if (identityShape) std::cout << "!!!" << std::endl;
    if (negativeDiscriminant) std::cout << "???" << std::endl;
}

double SplatBuilder::speedFalloff(double x) {
    // A NaN argument, such as 0 / 0 when speedFast is 0, gives 1, and +infinity gives 0. The
    // formula meets both ends: x near 0 gives (4 - 5)^2 = 1, x = 1 gives 0, and x = 0.5 gives
    // about 0.498.
    if (!(x > 0.0)) return 1.0;
    if (x >= 1.0) return 0.0;
    const double k = 4.0 - 20.0 / (x * x + 4.0);
    return k * k;
}

void SplatBuilder::build(const SmokeParticle& particle, const Settings& settings, const SmokeLook& look,
                         double* vertices, double* colours, Diagnostics& diagnostics) {
    const Pnt3d& p = particle.position;
    const double w = particle.ageWeight(settings.ttb, settings.ttl, settings.ttd);
    // The quad collapses onto the centre with alpha 0; its RGB entries are left untouched.
    if (w == 0.0) {
        for (int k = 0; k < 4; ++k) {
            vertices[3 * k] = p.x;
            vertices[3 * k + 1] = p.y;
            vertices[3 * k + 2] = p.z;
            colours[4 * k + 3] = 0.0;
        }
        return;
    }
    const Mat3d& s = particle.shape;
    Vec3d n = settings.eye - p;
    n.normalize();
    // An eye at the particle's own position gives no direction, so n becomes Vec3d().
    if (!SmokeParticle::isFinite(n)) n = Vec3d();
    Vec3d u, v;
    viewPlane(n, u, v);
    const double density = particle.density();
    Vec3d major, minor;
    double opacity;
    if (s.nearIdentity(RoundTolerance)) {
        diagnostics.identityShape = true;
        major = v;
        minor = u;
        opacity = density;
    } else {
        const Vec3d sv = s * v, su = s * u;
        // This is the shape restricted to the view plane in the basis (v, u); t is its trace and d
        // = t^2 - 4 det its discriminant.
        const double a11 = v.dot(sv), a12 = u.dot(sv), a21 = v.dot(su), a22 = u.dot(su);
        const double t = a11 + a22;
        const double d = t * t - 4.0 * (a11 * a22 - a12 * a21);
        double l1 = t / 2.0, l2 = t / 2.0;
        double x1 = 1.0, x2 = 0.0;
        if (d < -DiscriminantTolerance) {
            // No real axes: a round splat of the mean size.
            diagnostics.negativeDiscriminant = true;
        } else {
            // Within the tolerance, both eigenvalues stay t / 2; otherwise l1 >= l2, and major
            // follows l1's eigenvector.
            if (std::fabs(d) > DiscriminantTolerance) {
                l1 = (t + std::sqrt(d)) / 2.0;
                l2 = (t - std::sqrt(d)) / 2.0;
            }
            eigenvector2(a11, a12, a21, a22, l1, x1, x2);
        }
        const double length1 = axisLength(l1), length2 = axisLength(l2);
        const double norm2 = x1 * x1 + x2 * x2;
        // If the eigenvector is too short or not finite, major and minor keep their default value.
        if (norm2 > SmallestDirection && std::isfinite(norm2)) {
            const double norm = std::sqrt(norm2);
            const double p1 = x1 / norm, p2 = x2 / norm;
            major = (v * p1 + u * p2) * length1;
            minor = (v * -p2 + u * p1) * length2;
        }
        // Opacity grows with the extent along the line of sight: n.Sn = 4 gives 4 times the
        // density.
        opacity = 2.0 * std::sqrt(std::fabs(n.dot(s * n))) * density;
    }
    const double r = std::isfinite(settings.rescaleTex) ? settings.rescaleTex : 0.0;
    // Texture coordinate s runs from -minor to +minor, t from +major to -major.
    const SplatRegion& region = settings.region;
    // Here s in [0, 1] maps to [-1, 1] along minor and t maps to [1, -1] along major. The whole
    // texture gives the corners r(minor + major), r(minor - major), r(-minor - major) and r(-minor
    // + major).
    const double a0 = 2.0 * region.s0 - 1.0, a1 = 2.0 * region.s1 - 1.0;
    const double b0 = 1.0 - 2.0 * region.t0, b1 = 1.0 - 2.0 * region.t1;
    const Vec3d offsets[4] = {(minor * a1 + major * b0) * r, (minor * a1 + major * b1) * r,
                              (minor * a0 + major * b1) * r, (minor * a0 + major * b0) * r};
    for (int k = 0; k < 4; ++k) {
        const Pnt3d corner = p + offsets[k];
        const Pnt3d c = SmokeParticle::isFinite(corner) ? corner : p;
        vertices[3 * k] = c.x;
        vertices[3 * k + 1] = c.y;
        vertices[3 * k + 2] = c.z;
    }

    // k is 1 at or below speedSlow, giving color, and 0 from speedSlow + speedFast up, giving
    // colorFast.
    const double k = speedFalloff((particle.velocity.length() - look.speedSlow) / look.speedFast);
    const Rgb3d base = look.color + (look.colorFast - look.color) * (1.0 - k);
    const double c = facingNormal(s, n).dot(look.direction);
    // Light from behind the facing normal still counts, scaled by refraction.
    const double lit = c > 0.0 ? c : -c * look.refraction;
    const double m = look.diffuse * lit;
    // shade is 1 with shadow 0 and equals the transmittance with shadow 1; the colour moves
    // towards colorShadow as shade falls.
    const double shade = look.shadow * particle.transmittance + (1.0 - look.shadow);
    const Rgb3d colour = (look.colorDiffuse * m + base * (1.0 - m)) * shade + look.colorShadow * (1.0 - shade);
    const double alpha = noNaN(opacity * w);
    for (int corner = 0; corner < 4; ++corner) {
        double* out = colours + 4 * corner;
        out[0] = noNaN(colour.r);
        out[1] = noNaN(colour.g);
        out[2] = noNaN(colour.b);
        out[3] = alpha;
    }
}
