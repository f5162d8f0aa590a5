#pragma once

#include "graph/NShape.h"

// An endless textured ground: the plane z = 0 of its frame (scaled by "size"), cut at every
// draw to the part inside the current view frustum and drawn as one polygon on which the
// texture repeats every "size" units; a small axis cross marks its origin. Placed by a
// transform of its own. Takes no part in the simulation.
class NPlane : public NShape {
public:
    static constexpr int id = 80;
    static const String& staticTypeName();  // "Plane"
    static DagNode* create();

    ~NPlane() override = default;

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    void computeTexture(Plug* plug);
    void draw(Plug* plug);
};
