#pragma once

#include "graph/NShape.h"
#include "vortex/FieldSnapshotSource.h"

#include <vector>

class Mat4d;

// Carries its child vortex rings along its Bezier path (the child curve linked into "path"):
// each frame every ring takes its own step, then its arc-length position "l" advances by that
// step, scaled by how fast the path's point moves with its arc length there (and never taking
// the point more than one and a half steps along the path), its centre is pulled onto the
// normal plane at "l" ("presence") and its axes turn towards the path's tangent. A ring already
// stepped this frame by a control before this one is left alone. A ring running past the path's end
// goes to a control linked from "next" (chosen at random) or back to ":VortexSet0"; rings past
// their "ttd" are deleted, and every ring when the animation goes back to frame 0 from a later
// frame (restartAnimation, through the vortex set). At frame 0 the rings the user placed stand
// as placed.
// To the vortex set the control is a field source: "rlog" at "p" sums its rings' fields.
class NCurrentControl : public NShape, public FieldSnapshotSource {
public:
    static const int id = 64;
    static const String& staticTypeName();  // "CurrentControl"
    static DagNode* create();

    void init() override;
    // Itself, the Transform it places above itself and its path curve below it.
    int levelsMade() const override { return 3; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // One frame: the rings' steps, steering, hand-overs and deletions.
    void steerRings();
    void restartAnimation() override;

    // Its rings as one group.
    bool appendToSnapshot(FieldSnapshot& snapshot) override;

private:
    struct SteeringPath;
    struct RingField {
        Plug* p;
        Plug* rlog;
    };

    void connectDefaults();
    // The path's query plugs and frame, none where the control has no path.
    void findPath(SteeringPath& path);
    void computeRlog(Plug* rlog);
    void steer(DagNode* ring, SteeringPath& path);
    void handOn(DagNode* ring, double excess);
    void draw();
    // The query and field plugs of the child rings (and the control's own query point), looked
    // up again only after the tree changed.
    const std::vector<RingField>& ringFields();

    Plug* query_ = nullptr;
    std::vector<RingField> ringFields_;
    unsigned long long ringFieldsVersion_ = 0;
    bool ringFieldsValid_ = false;
};
