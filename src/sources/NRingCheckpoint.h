#pragma once

#include "graph/NShape.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"

// A spherical gate that acts once per frame on every vortex ring of the scene: a ring whose
// centre enters the inner sphere is marked with this gate's instance number and handed to the
// node feeding "passItOn" (which then steers it); a ring within the outer sphere is turned,
// towards the centre when it comes from behind moving along the gate, sideways when it moves
// against it. A ring this gate has marked is ignored by it afterwards.
class NRingCheckpoint : public NShape {
public:
    static constexpr int id = 85;
    static const String& staticTypeName();  // "RingCheckpoint"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // One frame's capture and turning of the scene's rings.
    void step();

private:
    void connectDefaults();
    // The frame of the step before this one, as the vortex set that steps this gate keeps it;
    // frame itself for a gate outside any set.
    int previousFrame(int frame);
    void capture(DagNode* ring);
    void turn(DagNode* ring, const Pnt3d& centre, const Vec3d& gateDir, double strength);
    void draw();
};
