#pragma once

#include "graph/DagNode.h"

// Glues an end of one Bezier curve to an end of another: on each frame step it copies the
// world position of the chosen end ("front0": "front", else "back") of the curve on "curve0"
// into the chosen end ("front1") of the curve on "curve1".
class NCurveConstraint : public DagNode {
public:
    static const int id = 68;
    static const String& staticTypeName();  // "CurveConstraint"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    // The Bezier curve behind a signal input, or null when none (or another kind of node) is there.
    DagNode* curveOn(const char* input);
    void copyEnd();
};
