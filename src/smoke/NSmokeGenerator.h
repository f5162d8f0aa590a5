#pragma once

#include "graph/DagNode.h"
#include "smoke/SmokeEmission.h"

#include <cstdint>

// Puts smoke into the scene: on every frame step it emits the events that its frequency and the
// clock's time step give, each a jittered cubic lattice (mode 0) or a circle (mode 1) of new
// particles in its own frame, moved forward through the direct field of ":VortexSet0" by their
// time offsets within the step and appended to ":SmokeParticles0". It holds the look of the
// particles it emits and draws an icosahedron (mode 0) or a torus (mode 1) in the viewport.
//
// The emission clock ("accum", "asynchtime", "fPrev") is its whole state; a rewind to frame 0
// zeroes it, and the particle node reseeds the random generator on the same rewind, so a replay
// repeats the same smoke.
class NSmokeGenerator : public DagNode {
public:
    static constexpr int id = 50;
    static const String& staticTypeName();  // "SmokeGenerator"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    using DagNode::update;

    // A new transform above the emitter, then the clock's frame, the particle node's size and
    // the vortex set's signal, as far as they exist.
    void connectDefaults();
    // One emission step.
    void update();
    void resetOnRewind();
    void emitGrid(long long events, long long spaceRes);
    void emitRing(long long events, long long spaceRes);
    void draw();

    // The phase generator of the circle pattern, shared by every emitter in mode 1.
    static std::uint32_t& ringPhaseState();

    // The events of one step, (accum + dt) freq truncated towards zero: 0 for a frequency that
    // is not positive or a count that is not a number, and never more than one step may visit.
    static long long eventCount(double accum, double dt, double freq);

private:
    // The plugs the step and the drawing read, looked up once (a node read from a scene file
    // was never initialised); null while any is missing or of another type.
    struct Plugs {
        Plug* sel = nullptr;
        Plug* renderIn = nullptr;
        Plug* renderOut = nullptr;
        Plug* matParent = nullptr;
        Plug* f = nullptr;
        Plug* fPrev = nullptr;
        Plug* update = nullptr;
        Plug* radius = nullptr;
        Plug* freq = nullptr;
        Plug* spaceRes = nullptr;
        Plug* size = nullptr;
        Plug* mass = nullptr;
        Plug* accum = nullptr;
        Plug* asynchtime = nullptr;
        Plug* mode = nullptr;
    };
    const Plugs* plugs();
    // The emission of this step into ":SmokeParticles0" (nowhere when it is missing), asking
    // ":VortexSet0" for the field (a zero field when it is missing).
    SmokeEmission emission(double dt, int f);

    Plugs plugs_;
    bool plugsLooked_ = false;
    bool plugsUsable_ = false;
};
