#pragma once

#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FrozenSourceField.h"

class TurbulenceField;

// The field of a turbulence box as its plugs held it when it was taken: zero outside the open
// unit cube of the box's frame; inside, the tiled eddy field carried into the world, or zero
// where that is not a finite number. Reads the eddies without changing them; the node's own
// query goes through it too.
class TurbulenceBoxField : public FrozenSourceField {
public:
    // The frame's inverse, the frame of one tile (the box's frame scaled by 1 / repeat) and the
    // number of tiles along each side.
    Mat4d worldToBox;
    Mat4d tileToWorld;
    int repeat = 1;
    const TurbulenceField* eddies = nullptr;

    // The frame of one tile of a box whose frame is boxToWorld.
    static Mat4d tileFrame(const Mat4d& boxToWorld, int repeat);
    TwistLog twistAt(const Pnt3d& x) const override;
};
