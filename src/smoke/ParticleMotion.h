#pragma once

#include "math/Mat3d.h"
#include "math/TwistLog.h"
#include "smoke/SmokeParticle.h"

// One advection step of one particle through the field, shared by every particle system: the
// rigid motion of the field twist over the time step, the deformation of the ellipsoid by the
// Jacobian of the one-step flow map, and the recorded velocity. A field answer that is not a
// finite number leaves the particle as it was, so no particle ever holds one.
class ParticleMotion {
public:
    // J M J^T from its six distinct entries, each off-diagonal one written to both places.
    static Mat3d deformed(const Mat3d& shape, const Mat3d& jacobian);

    // Deforms by jacobian when it is given, records w x p + v (p the position before the move)
    // when recordVelocity, then moves by the rigid motion of twist * dt.
    static void advance(SmokeParticle& particle, const TwistLog& twist, const Mat3d* jacobian,
                        bool recordVelocity, double dt);
    // Records w x p + v of twist at the particle's position, where that is finite.
    static void recordVelocity(SmokeParticle& particle, const TwistLog& twist);

    static bool isFinite(const TwistLog& twist);
};
