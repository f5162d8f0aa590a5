#pragma once

#include "math/Pnt3d.h"

class DagNode;
class Plug;

// A particle node sorts its splats from its "eye". For one picture of the render window that is
// the rendering camera's position; afterwards it is what it was before. In the default scene the
// eye is linked to the viewport's camera, and a link shares one value: the rendering camera's
// position written into it moves the viewport's camera too, whose eye is computed from its
// model and so is never computed again. The value is therefore put back when the picture is done.
class RenderingEye {
public:
    // Gives the particle node (when it has an eye to sort from) the rendering camera's position.
    RenderingEye(DagNode* particles, DagNode* camera);
    // Puts the eye back.
    ~RenderingEye();

    RenderingEye(const RenderingEye&) = delete;
    RenderingEye& operator=(const RenderingEye&) = delete;

private:
    Plug* eye_ = nullptr;
    Pnt3d previous_;
};
