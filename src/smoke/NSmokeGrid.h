#pragma once

#include "graph/DagNode.h"

// A stand-in for a grid of smoke that has no simulation yet: it follows the clock and its
// parent's render mode like a simulated, drawable node, draws a unit sphere in every render mode
// (in the frame its parent draws in; it has no transform of its own) and does nothing when
// stepped. Only the "new" command makes one.
class NSmokeGrid : public DagNode {
public:
    static constexpr int id = 81;
    static const String& staticTypeName();  // "SmokeGrid"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // ":Clock0".f and the parent's render mode, as far as they exist.
    void connectDefaults();
    void draw();
};
