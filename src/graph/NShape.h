#pragma once

#include "graph/DagNode.h"

// Base of the drawable nodes: Int "sel" (selection order, 0 = not selected), Int "renderIn"
// (the drawing mode handed down from the parent) and Signal "renderOut" (pulled to draw).
// Never created by name; every drawable class runs NShape::init first in its own init.
class NShape : public DagNode {
public:
    static constexpr int id = 41;
    static const String& staticTypeName();  // "Shape"

    explicit NShape(DagNode* parent = nullptr) : DagNode(parent) {}
    ~NShape() override = default;

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // "renderOut": brings "renderIn" up to date, then signals "renderOut". Nothing else.
    void compute(Plug* plug) override;
};
