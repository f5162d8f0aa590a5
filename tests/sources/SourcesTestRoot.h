#pragma once

#include "graph/NShape.h"

// A bare drawable root for the flow-source tests, and the registration of everything those
// tests build by command: commands, scene, vortex and flow-source types, and this root.
class SourcesTestRoot : public NShape {
public:
    static constexpr int id = 9401;
    static DagNode* create() { return new SourcesTestRoot(); }
    int typeId() const override { return id; }
    const String& typeName() const override;

    // Registers once per test program, whichever test comes first.
    static void registerTypes();
};
