#pragma once

#include "math/Rgb3d.h"
#include "math/Vec3d.h"

class DagNode;

// The render parameters of one smoke emitter, gathered at the start of each splat pass.
struct SmokeLook {
    Rgb3d color{0.9, 0.9, 0.9};
    Rgb3d colorDiffuse{1.0, 1.0, 1.0};
    Rgb3d colorShadow{0.0, 0.0, 0.25};
    Rgb3d colorFast{0.9, 0.9, 0.9};
    double speedSlow = 2.0;
    double speedFast = 10.0;
    double diffuse = 0.8;
    double shadow = 0.8;
    double refraction = 0.25;
    // The light of the diffuse term, fixed.
    Vec3d direction{0.0, 0.0, 1.0};

    // The look of an emitter node from its nine look plugs; a plug it lacks keeps its value in
    // base, or the default above (the defaults also serve particles whose emitter no longer
    // exists).
    static SmokeLook of(DagNode* emitter, const SmokeLook& base);
    static SmokeLook of(DagNode* emitter);
};
