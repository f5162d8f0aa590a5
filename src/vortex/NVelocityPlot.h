#pragma once

#include "graph/NShape.h"

// A diagnostic of the velocity field: on an n x n grid over the unit square of its own frame
// it draws from each point the straight step the field would make in one "dt". The field is
// read through ":VortexSet0", cached ("ptotal"/"rlogTotal") or summed directly ("p"/"rlog").
class NVelocityPlot : public NShape {
public:
    static constexpr int id = 66;
    static const String& staticTypeName();  // "VelocityPlot"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void draw();
    void drawGrid(const Mat4d& m, double dt);
};
