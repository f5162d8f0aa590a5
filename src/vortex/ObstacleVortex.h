#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

// A free vortex shed by an obstacle into the flow: a rotation vector placed at a point, acting
// as the twist (strength, position x strength) weighted by the smooth kernel of its radius.
struct ObstacleVortex {
    Pnt3d position;
    Vec3d strength;
    double stretch = 1.0;  // accumulated stretch factor, 1 at birth
    double radius = 0.0;

    // Its field at x: zero from its radius on.
    TwistLog twistAt(const Pnt3d& x) const;
};
