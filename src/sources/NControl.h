#pragma once

#include "graph/NShape.h"
#include "math/Pnt3d.h"

// Makes a ring emitter's stream sway: "dst" circles frame by frame on an elliptic cone about
// "dstAxis" through "src", always at distance 1 from it. The "controlgenerator" command links
// "dst" into an emitter's "dst" and the emitter's "src" into "src"; only a frame change
// recomputes the aim, so it depends on the current frame alone.
class NControl : public NShape {
public:
    static const int id = 61;
    static const String& staticTypeName();  // "Control"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The aim after frame f at step dt: src plus the unit vector towards the point of the cone's
    // ellipse at angle f dt angleVelocity.
    static Pnt3d aimPoint(int f, double dt, const Pnt3d& src, const Vec3d& axis, double radius,
                          double flatness, double angleVelocity);

private:
    void computeAim();
    void draw();
};
