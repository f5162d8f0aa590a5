#pragma once

#include "graph/NShape.h"

// A marker: an axis cross placed by its transform parent. "pos" is its world position and
// "matChild" hands its frame on to its children.
class NLocator : public NShape {
public:
    static const int id = 79;
    static const String& staticTypeName();  // "Locator"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void draw();
    void drawCross();
};
