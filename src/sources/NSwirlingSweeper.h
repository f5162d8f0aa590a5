#pragma once

#include "graph/DagNode.h"

struct EmitterFrame;
struct Pnt3d;
struct Rgb3d;

// The scene node of a swirling sweep: holds "src", "dst" and "radius" in the frame of the
// transform above it, moves the world point "x" through the sweep into "y", and tells linked
// deformers through "deformer" when the sweep changes. It moves points only; it adds nothing to
// the velocity field.
class NSwirlingSweeper : public DagNode {
public:
    static const int id = 57;
    static const String& staticTypeName();  // "SwirlingSweeper"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

private:
    void connectDefaults();
    void computeInverseMatrix();
    void computeSweptPoint();
    void computeDeformerSignal();
    void draw();
    void drawPath(const EmitterFrame& frame, const Pnt3d& src, const Pnt3d& dst, double r, int sel);
    static Rgb3d nodeColour(int sel);
};
