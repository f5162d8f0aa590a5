/*
 * Each result is checked to be finite before it replaces a particle's field, so a bad shape,
 * position or velocity keeps the old value.
 */
#include "smoke/ParticleMotion.h"

#include <cmath>

Mat3d ParticleMotion::deformed(const Mat3d& shape, const Mat3d& jacobian) {
    // Entry (r, c) is row r of J M dotted with row c of J, summed only for c >= r, so the result
    // is exactly symmetric.
    const Mat3d jm = jacobian * shape;
    Mat3d result;
    for (int r = 0; r < 3; ++r)
        for (int c = r; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += jm(r, k) * jacobian(c, k);
            result(r, c) = sum;
            result(c, r) = sum;
        }
    return result;
}

bool ParticleMotion::isFinite(const TwistLog& twist) {
    for (double e : twist.c)
        if (!std::isfinite(e)) return false;
    return true;
}

void ParticleMotion::advance(SmokeParticle& particle, const TwistLog& twist, const Mat3d* jacobian,
                             bool recordVelocity, double dt) {
    if (!isFinite(twist)) return;
    if (jacobian && SmokeParticle::isFinite(*jacobian)) {
        const Mat3d shape = deformed(particle.shape, *jacobian);
        if (SmokeParticle::isFinite(shape)) particle.shape = shape;
    }
    // Recorded before the move, at the old position.
    if (recordVelocity) ParticleMotion::recordVelocity(particle, twist);
    Pnt3d moved = particle.position;
    (twist * dt).apply(moved);
    if (SmokeParticle::isFinite(moved)) particle.position = moved;
}

void ParticleMotion::recordVelocity(SmokeParticle& particle, const TwistLog& twist) {
    const Vec3d velocity = twist.velocity(particle.position);
    if (SmokeParticle::isFinite(velocity)) particle.velocity = velocity;
}
