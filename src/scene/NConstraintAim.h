#pragma once

#include "graph/DagNode.h"

// Turns an eye position "pos", a target and an up vector into an orthonormal frame (x, y, z
// with z pointing from the target to the eye), its matrix "mat" and the Euler angles "rx",
// "ry", "rz" (degrees) that rebuild that matrix in the transforms' rotation layout: connected
// to a camera transform's angles they make the camera look at the target.
class NConstraintAim : public DagNode {
public:
    static const int id = 78;
    static const String& staticTypeName();  // "ConstraintAim"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
};
