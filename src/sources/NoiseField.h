#pragma once

#include "math/BBox3d.h"
#include "sources/PlugOctreeNoise.h"
#include "vortex/FrozenSourceField.h"

// The field of a noise node's vortices as the node's plugs held it when it was taken: the
// vortices listed in the index leaf nearest to the point, each weighted by the node's strength
// and its own fade, inside the box of the vortices (minimum inclusive, maximum exclusive) and
// zero outside. Reads the index and the vortices without changing them.
class NoiseField : public FrozenSourceField {
public:
    BBox3d box;
    const PlugOctreeNoise::Index* index = nullptr;
    double strength = 0.0;
    double ttb = 0.0, ttl = 0.0, ttd = 0.0;

    TwistLog twistAt(const Pnt3d& x) const override;
};
