#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"

// A field source's field as it stands at one moment, answered without plugs and without
// changing anything, so that several threads may ask it at once while the scene holds still
// (the cache fill). The answer is the one the source's "rlog" would give at that point.
class FrozenField {
public:
    virtual ~FrozenField() = default;
    virtual TwistLog twistAt(const Pnt3d& x) const = 0;
};
