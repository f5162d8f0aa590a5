#pragma once

#include "smoke/SmokeEmitter.h"

#include <cstdint>

// The smoke emitter of the New menu: it feeds ":SmokeParticles0", asks ":VortexSet0" for the
// direct field, emits a jittered cubic lattice (mode 0) or a circle (mode 1) per event and draws
// an icosahedron or a torus accordingly; its particles carry its instance number, whose look
// the particle node gives them.
class NSmokeGenerator : public SmokeEmitter {
public:
    static constexpr int id = 50;
    static const String& staticTypeName();  // "SmokeGenerator"
    static DagNode* create();

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

    void emitRing(long long events, long long spaceRes);

    // The phase generator of the circle pattern, shared by every emitter in mode 1.
    static std::uint32_t& ringPhaseState();

protected:
    Defaults defaults() const override;
    SmokeEmission::Target target() override;
    int particleKey() const override { return index(); }
    void emit(long long events, long long spaceRes) override;
    void restartPattern() override;
    void drawGlyph() override;
};
