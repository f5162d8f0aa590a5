#pragma once

#include "math/Pnt2d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"

// One node of the water surface grid. The copies are scratch fields: during a surface step
// positionCopy holds the moved position, during resampling the copies hold the state before it.
struct WaterCell {
    int i = 0;
    int j = 0;
    Pnt2d param;
    Pnt2d paramForce;
    Pnt3d position = Pnt3d::zero();
    Pnt3d positionCopy = Pnt3d::zero();
    Vec3d acceleration;
    Vec3d accelerationCopy;
    Vec3d normal;
    double area = 0.0;
    Vec3d vorticity;
    Vec3d vorticityCopy;
    TwistLog fieldTwist = TwistLog::zero();
    TwistLog nodeTwist = TwistLog::zero();
    // Derivative of the moved position along x, then y, then z: three columns of (x, y, z).
    double jacobian[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};
