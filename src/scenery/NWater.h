#pragma once

#include "graph/NShape.h"

class Water;

// A small pool of simulated water, drawn in its parent's frame (basin over the unit square).
// Each change of the frame "f" makes the next pull of "update" step the water once, whatever
// the direction or size of the change: the water never resets. "g", "updateSurface" and
// "updateParam" are read at that step.
class NWater : public NShape {
public:
    static constexpr int id = 76;
    static const String& staticTypeName();  // "Water"
    static DagNode* create();

    ~NWater() override = default;

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    void step(Plug* plug);
    void draw(Plug* plug);
    Water* water();
};
