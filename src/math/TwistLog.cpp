#include "math/TwistLog.h"

#include "math/DeterministicMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this squared angle the rotation is indistinguishable from none and the closed form's
// divisions by theta^2 would lose everything.
constexpr double PureTranslation = 1e-64;

struct RodriguesCoefficients {
    double cosTheta;
    double a;  // sin(theta) / theta
    double b;  // (1 - cos(theta)) / theta^2
    double c;  // (theta - sin(theta)) / theta^3
};

// Below this squared angle (a quarter radian) the coefficients are summed from their power
// series in theta^2, seven terms each, whose first term left out is below 1e-17 of the sum: a
// particle's step and its Jacobian's points turn by less, and the sine and cosine would cost
// more than the rest of the motion.
constexpr double SeriesBelow = 0.0625;

// 1 - x / d1 (1 - x / d2 (1 - ... (1 - x / d6))), by Horner's rule.
double alternatingSeries(double x, const double (&inverses)[6]) {
    double sum = 1.0;
    for (int i = 5; i >= 0; --i) sum = 1.0 - x * inverses[i] * sum;
    return sum;
}

RodriguesCoefficients coefficients(double theta2) {
    if (theta2 < SeriesBelow) {
        // a = sum (-theta^2)^n / (2n + 1)!, b the same over (2n + 2)!, c over (2n + 3)!.
        static constexpr double A[6] = {1.0 / 6, 1.0 / 20, 1.0 / 42, 1.0 / 72, 1.0 / 110, 1.0 / 156};
        static constexpr double B[6] = {1.0 / 12, 1.0 / 30, 1.0 / 56, 1.0 / 90, 1.0 / 132, 1.0 / 182};
        static constexpr double C[6] = {1.0 / 20, 1.0 / 42, 1.0 / 72, 1.0 / 110, 1.0 / 156, 1.0 / 210};
        const double b = 0.5 * alternatingSeries(theta2, B);
        return {1.0 - theta2 * b, alternatingSeries(theta2, A), b, alternatingSeries(theta2, C) / 6.0};
    }
    const double theta = std::sqrt(theta2);
    const DeterministicMath::SineCosine sc = DeterministicMath::sinCos(theta);
    const double a = sc.sin / theta;
    return {sc.cos, a, (1.0 - sc.cos) / theta2, (1.0 - a) / theta2};
}

// The motion of a twist whose angle is too large to square (about 1.3e154 radians and more),
// a rotation by theta about the unit axis n and a slide along it, worked out from n rather than
// from w: R q = q cos(theta) + sin(theta) n x q + (1 - cos(theta)) (n . q) n, and the point
// moves by R p + (I - R)(n x v) / theta + (n . v) n. The closed forms below divide by theta^2,
// which overflows there, and would make every such motion not a number.
struct WideAngleMotion {
    Vec3d n;
    double theta;
    double cosTheta;
    double sinTheta;
    Vec3d shift;  // (I - R)(n x v) / theta + (n . v) n

    WideAngleMotion(const Vec3d& w, const Vec3d& v) {
        const double scale = std::max(std::fabs(w.x), std::max(std::fabs(w.y), std::fabs(w.z)));
        const Vec3d u = w / scale;
        theta = scale * std::sqrt(u.dot(u));
        n = u / std::sqrt(u.dot(u));
        const DeterministicMath::SineCosine sc = DeterministicMath::sinCos(theta);
        cosTheta = sc.cos;
        sinTheta = sc.sin;
        const Vec3d across = n.cross(v) / theta;
        shift = across - rotated(across) + n * n.dot(v);
    }
    Vec3d rotated(const Vec3d& q) const {
        return q * cosTheta + n.cross(q) * sinTheta + n * ((1.0 - cosTheta) * n.dot(q));
    }
};

// Whether the squared angle overflowed where the angle itself is a number.
bool angleTooWideToSquare(double theta2, double wx, double wy, double wz) {
    return std::isinf(theta2) && std::isfinite(wx) && std::isfinite(wy) && std::isfinite(wz);
}

}  // namespace

Mat4d TwistLog::toMat4d() const {
    const double wx = c[0], wy = c[1], wz = c[2];
    const double vx = c[3], vy = c[4], vz = c[5];
    const double theta2 = wx * wx + wy * wy + wz * wz;
    if (theta2 < PureTranslation)
        return Mat4d(1, 0, 0, vx, 0, 1, 0, vy, 0, 0, 1, vz, 0, 0, 0, 1);
    if (angleTooWideToSquare(theta2, wx, wy, wz)) {
        const WideAngleMotion m(Vec3d(wx, wy, wz), Vec3d(vx, vy, vz));
        const Vec3d ex = m.rotated(Vec3d(1, 0, 0)), ey = m.rotated(Vec3d(0, 1, 0)), ez = m.rotated(Vec3d(0, 0, 1));
        return Mat4d(ex.x, ey.x, ez.x, m.shift.x, ex.y, ey.y, ez.y, m.shift.y, ex.z, ey.z, ez.z, m.shift.z, 0, 0, 0, 1);
    }

    const RodriguesCoefficients k = coefficients(theta2);
    const Vec3d w(wx, wy, wz);
    const Vec3d v(vx, vy, vz);
    const Vec3d t = w.cross(v) * k.b + v * k.a + w * (k.c * w.dot(v));
    return Mat4d(k.cosTheta + k.b * wx * wx, k.b * wx * wy - k.a * wz, k.b * wx * wz + k.a * wy, t.x,
                 k.b * wx * wy + k.a * wz, k.cosTheta + k.b * wy * wy, k.b * wy * wz - k.a * wx, t.y,
                 k.b * wx * wz - k.a * wy, k.b * wy * wz + k.a * wx, k.cosTheta + k.b * wz * wz, t.z,
                 0, 0, 0, 1);
}

void TwistLog::apply(Pnt3d& p) const {
    const double wx = c[0], wy = c[1], wz = c[2];
    const double vx = c[3], vy = c[4], vz = c[5];
    const double theta2 = wx * wx + wy * wy + wz * wz;
    if (theta2 < PureTranslation) {
        p.x += vx;
        p.y += vy;
        p.z += vz;
        return;
    }
    if (angleTooWideToSquare(theta2, wx, wy, wz)) {
        const WideAngleMotion m(Vec3d(wx, wy, wz), Vec3d(vx, vy, vz));
        p = Pnt3d(m.rotated(p.toVec3d()) + m.shift);
        return;
    }
    const RodriguesCoefficients k = coefficients(theta2);
    // U = c v + b p; Y = a p + b v + w x U; p' = p + v + w x Y.
    const double ux = k.c * vx + k.b * p.x;
    const double uy = k.c * vy + k.b * p.y;
    const double uz = k.c * vz + k.b * p.z;
    const double yx = k.a * p.x + k.b * vx + (wy * uz - wz * uy);
    const double yy = k.a * p.y + k.b * vy + (wz * ux - wx * uz);
    const double yz = k.a * p.z + k.b * vz + (wx * uy - wy * ux);
    const double px = p.x + vx + (wy * yz - wz * yy);
    const double py = p.y + vy + (wz * yx - wx * yz);
    const double pz = p.z + vz + (wx * yy - wy * yx);
    p.x = px;
    p.y = py;
    p.z = pz;
}
