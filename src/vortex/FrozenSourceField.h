#pragma once

#include "math/Pnt3d.h"
#include "math/TwistLog.h"

// A field source's field as it stands at one moment, answered without plugs and without
// changing anything, so that several threads may ask it at once while the scene holds still
// (the cache fill). The answer is the one the source's "rlog" would give at that point.
//
// Which is which: a FrozenSourceField is one source's field, frozen; a FreezableSource is a node
// that can freeze its own; a FrozenSetField is the vortex set's whole field, frozen; a RingFlow
// is what a ring's step asks, through the plugs or through a FrozenSetField.
class FrozenSourceField {
public:
    virtual ~FrozenSourceField() = default;
    virtual TwistLog twistAt(const Pnt3d& x) const = 0;
};
