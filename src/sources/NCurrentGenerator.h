#pragma once

#include "graph/NShape.h"

struct Rgb3d;

// Emits a vortex ring every "mod" frames: the ring starts as a circle of "radius" at "src"
// (placed by "matParent"), travels along dst - src and takes the emitter's ring parameters;
// "twist", "displayTexture", "split" and "minStrangle" stay linked, so later edits reach rings
// in flight. Rings go to the ring path control above the emitter's transform when there is one,
// else to ":VortexSet0". The emitter keeps no frame history: frame 0 emits like any multiple of
// the period.
class NCurrentGenerator : public NShape {
public:
    static const int id = 59;
    static const String& staticTypeName();  // "CurrentGenerator"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The grandparent when it is a "CurrentControl" (the emitter's transform was put under
    // one), else null.
    DagNode* currentControl();

private:
    void connectDefaults();
    void emitRing();
    // The node that takes this emitter's rings, or null after an "Error: " line.
    DagNode* ringOwner();
    // A count of samples for the rings from the plug: at least least, and no more than a ring
    // takes (said once here, rather than by every ring).
    int samplesForRings(const char* plug, int least);
    int harmonicsForRings(int wanted, int samples);
    void draw();
    static Rgb3d nodeColour(int sel);
};
