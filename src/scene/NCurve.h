#pragma once

#include "graph/DagNode.h"
#include "scene/CurveInterpolation.h"

// A keyframe curve animating one Double plug: keys (x, y) in "ci", kept in x order by setKey,
// the input "x" (normally ":Clock0".fd) and the output "y", interpolated between the keys
// without overshooting them. Keying an attribute makes one as a child of the keyed node.
class NCurve : public DagNode {
public:
    static const int id = 51;
    static const String& staticTypeName();  // "Curve"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // Inserts key in x order; a key at an x already present is added beside it (in front of
    // the first key with that x, or after the last key), never replacing it.
    static void setKey(DagNode* curve, const Pnt2d& key);
    // Erases the first key whose x equals x exactly; nothing when none does.
    static void removeKey(DagNode* curve, double x);
};
