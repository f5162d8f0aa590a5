#pragma once

#include "smoke/SmokeEmitter.h"

// The emitter of the particle system that samples the field cache itself: it feeds the first
// "SmokeGPUParticles" node of the scene, asks the node linked to its "vortexSet" for the direct
// field (and emits nothing without that link), emits only the lattice, always draws the
// icosahedron, and marks its particles with key 0, so that all of them wear the look of the
// scene's first GPU emitter.
class NSmokeGPUGenerator : public SmokeEmitter {
public:
    static constexpr int id = 83;
    static const String& staticTypeName();  // "SmokeGPUGenerator"
    static DagNode* create();

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

    // The look of a new GPU emitter: pale yellow smoke with black shadows. Particles that no GPU
    // emitter's look reaches wear it too.
    static SmokeLook defaultLook();

protected:
    Defaults defaults() const override;
    SmokeEmission::Target target() override;
    int particleKey() const override { return 0; }
    void emit(long long events, long long spaceRes) override { emitGrid(events, spaceRes); }
    void drawGlyph() override;
};
