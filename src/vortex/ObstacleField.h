#pragma once

#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FrozenSourceField.h"
#include "vortex/PlugObstacleVortex.h"
#include "vortex/PlugOctreeVortex.h"

#include <vector>

// The field of an obstacle's vortices as its plugs held them when it was taken: the boundary
// vortices listed in the index leaf nearest to the point, each within the radius of influence
// and weighted by the smooth kernel, inside the box of the centres; plus the shed vortices. Each
// part and their sum count only where they are finite numbers. Reads the index and the lists
// without changing them; the obstacle's own queries go through it too.
class ObstacleField : public FrozenSourceField {
public:
    BBox3d box;
    const VortexIndex* index = nullptr;
    const std::vector<TwistLog>* twists = nullptr;
    const std::vector<Pnt3d>* centres = nullptr;
    double radius = 0.0;
    const PlugObstacleVortex::Vortices* shed = nullptr;

    // The boundary vortices' part, and the shed vortices' part.
    TwistLog boundaryAt(const Pnt3d& x) const;
    TwistLog shedAt(const Pnt3d& x) const;
    TwistLog twistAt(const Pnt3d& x) const override;

    static TwistLog finiteOrZero(const TwistLog& t);
};
