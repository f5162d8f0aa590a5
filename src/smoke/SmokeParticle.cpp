#include "smoke/SmokeParticle.h"

#include "math/Angles.h"

#include <cmath>

namespace {

// Below this volume a particle counts as flat: it has no density.
constexpr double SmallestVolume = 1e-8;

// 3s^2 - 2s^3: 0 at 0, 1 at 1, flat at both ends.
double smoothStep(double s) { return s * s * (3.0 - 2.0 * s); }

}  // namespace

double SmokeParticle::volume() const { return Pi / 6.0 * std::sqrt(std::fabs(shape.determinant())); }

double SmokeParticle::density() const {
    const double v = volume();
    return v > SmallestVolume ? mass / v : 0.0;
}

double SmokeParticle::ageWeight(double ttb, double ttl, double ttd) const {
    const double a = age;
    double w = 1.0;
    if (a <= 0.0 || a >= ttd)
        w = 0.0;
    else if (a > ttl)
        w = 1.0 - smoothStep((a - ttl) / (ttd - ttl));
    else if (a < ttb)
        w = smoothStep(a / ttb);
    // Durations out of order or not numbers must still give a weight.
    if (!(w > 0.0)) return 0.0;
    return w < 1.0 ? w : 1.0;
}

bool SmokeParticle::isFinite(const Pnt3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Its length too: a speed or a direction read from it must be a number. A finite square of the
// length needs finite components.
bool SmokeParticle::isFinite(const Vec3d& v) { return std::isfinite(v.length2()); }

bool SmokeParticle::isFinite(const Mat3d& m) {
    for (double e : m.m)
        if (!std::isfinite(e)) return false;
    return true;
}

bool SmokeParticle::isFinite() const {
    return isFinite(position) && isFinite(velocity) && isFinite(shape) && std::isfinite(mass)
        && std::isfinite(age) && std::isfinite(sortKey) && std::isfinite(transmittance);
}
