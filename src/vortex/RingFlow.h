#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"

// The total field that carries a vortex ring's motion samples in its step, as the vortex set's
// "rlogTotal" answers it. The set answers from its field cache on any of its pool's threads:
// worker names the asking thread, so that each keeps scratch space of its own.
class RingFlow {
public:
    virtual ~RingFlow() = default;
    virtual TwistLog at(const Pnt3d& x, int worker) const = 0;
};
