#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

// One short-lived spin of a noise node: it fades in, lives and fades out, and while it lives
// it is carried and turned by the total field.
struct NoiseVortex {
    Pnt3d pos;
    Vec3d axis;
    double radius = 0.0;
    int kind = 0;  // chooses the draw colour only
    double age = 0.0;

    // A spin about the axis line through pos, weighted by the smooth kernel of the radius.
    TwistLog twistAt(const Pnt3d& x) const;
    // The fade of a vortex of this age: in over ttb, out from ttl to ttd, 0 outside [0, ttd].
    static double envelope(double age, double ttb, double ttl, double ttd);
    void draw() const;
};
