/*
 * Gives one shed vortex's twist at a point, weighted by the smooth kernel, and returns zero
 * without the product where the kernel vanishes.
 */
#include "vortex/ObstacleVortex.h"

#include "math/SmoothKernel.h"

TwistLog ObstacleVortex::twistAt(const Pnt3d& x) const {
    const double k = smoothKernel((x - position).length2(), radius * radius);
    if (k == 0.0) return TwistLog::zero();
    return TwistLog(strength, cross(position, strength)) * k;
}
