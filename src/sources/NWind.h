#pragma once

#include "graph/NShape.h"
#include "vortex/FieldSnapshotSource.h"

struct Rgb3d;

// A uniform wind: a field source whose twist is the same pure translation dst - src at every
// query point. The vortex set finds every "Wind" of the scene and sums it like any source; the
// vector is taken as stored, so a transform above the wind turns its arrow but not its blowing.
class NWind : public NShape, public FieldSnapshotSource {
public:
    static const int id = 58;
    static const String& staticTypeName();  // "Wind"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The arrow from "src" to "dst", placed by "matParent"; nothing in a final render.
    virtual void draw();

    // The same twist everywhere: a constant term.
    bool appendToSnapshot(FieldSnapshot& snapshot) override;

private:
    void insertTransformAbove();
    void drawArrow(const Rgb3d& colour);
    static Rgb3d nodeColour(int sel);
};
