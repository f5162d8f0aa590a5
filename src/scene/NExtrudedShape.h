#pragma once

#include "graph/NShape.h"

// A group of four Bezier curves, made as its children when it is initialised and laid head to
// tail around the unit square of the plane x = 0: a ready closed loop, e.g. for a Coons patch.
// Drawing it draws its children.
class NExtrudedShape : public NShape {
public:
    static const int id = 67;
    static const String& staticTypeName();  // "ExtrudedShape"
    static DagNode* create();

    void init() override;
    // Itself and the curves it makes below itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void draw();
};
