#pragma once

#include "graph/DagNode.h"

// Sits between a deformed node and its parent and forwards point queries ("x" -> "y") to the
// sweeper linked on "ss"; without one, points pass through unchanged. Its children are placed
// by its "matParent", which it hands on unchanged as "matChild".
class NDeformer : public DagNode {
public:
    static const int id = 56;
    static const String& staticTypeName();  // "Deformer"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void computeDeformedPoint();
    void draw();
};
