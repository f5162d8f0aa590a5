#pragma once

#include "graph/DagNode.h"
#include "smoke/SmokeEmission.h"
#include "smoke/SmokeLook.h"

#include <limits>

// What every smoke emitter does: on every frame step it emits the events that its frequency and
// the clock's time step give, each a pattern of new particles in its own frame (the jittered
// cubic lattice of emitGrid, or what the class adds), moved forward through the field by their
// time offsets within the step and appended to a particle list. It holds the look of the
// particles it emits and draws a glyph in the viewport, never in final renders. An emitter class
// states only its differences: its type, its look's defaults, the particle node it serves, where
// its particles go and whom it asks for the field, the key they carry, its patterns and glyphs.
//
// The emission clock ("accum", "asynchtime", "fPrev") is its whole state. It goes on in step with
// the scene's time f dt: a step that starts the animation afresh (AnimationStep) sets it to that
// time with nothing accumulated, and the particle nodes reseed the random generator in the same
// step, so every run from the start of a shot repeats the same smoke; a step that does not go on
// from a step known to have left it in step sets it to that time too, keeping the phase of its
// events, so the smoke goes on leaving the emitter as if the animation had run frame by frame at
// the time step it has now: after a jump, a change of the clock's "dt", a pause, and from the
// first step of an emitter made during a shot.
class SmokeEmitter : public DagNode {
public:
    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    void compute(Plug* plug) override;
    using DagNode::update;

    // A new transform above the emitter, then the clock's frame, the particle node's size and
    // the vortex set's signal, as far as they exist.
    void connectDefaults();
    // One emission step.
    void update();
    // Puts the emission clock in step with the scene's as the step begins.
    void resetOnRewind();
    // The lattice pattern: spaceRes^3 jittered points over the cube of "radius" per event.
    void emitGrid(long long events, long long spaceRes);
    void draw();

    // The events of one step, (accum + dt) freq truncated towards zero: 0 for a frequency that
    // is not positive or a count that is not a number, and never more than a list may hold.
    static long long eventCount(double accum, double dt, double freq);

protected:
    struct Defaults {
        // The defaults of the nine look plugs.
        SmokeLook look;
        // The particle node whose "size" the emitter's follows.
        const char* particlesPath;
        // Whether the emitter chooses its pattern and glyph by a "mode" plug.
        bool hasMode;
    };

    // The plugs the step and the drawing read, looked up once (a node read from a scene file
    // was never initialised); null while any the class needs is missing or of another type.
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
        Plug* vortexSet = nullptr;
        Plug* accum = nullptr;
        Plug* asynchtime = nullptr;
        Plug* mode = nullptr;  // only where the class has one
    };

    // ":Clock0"'s step and frame; without a clock the frame is the node's own and time stands still.
    struct ClockReading {
        double dt = 0.0;
        int f = 0;
    };

    virtual Defaults defaults() const = 0;
    // The list this step's particles go to (none: nothing is emitted) and the direct field
    // query they are moved by (none: a zero field).
    virtual SmokeEmission::Target target() = 0;
    // The emitter key its particles carry.
    virtual int particleKey() const = 0;
    // The emission of this step's events in the class's pattern.
    virtual void emit(long long events, long long spaceRes) = 0;
    // The glyph in the emitter's frame, scaled to its radius.
    virtual void drawGlyph() = 0;
    // The pattern's own state starts afresh with the emission clock. Nothing by default.
    virtual void restartPattern() {}

    const Plugs* plugs();
    ClockReading readClock();
    // The scene's time, f dt of the clock (0 where it is not a finite number).
    double sceneTime();
    // The emission of this step into target(), with this step's emitter settings.
    SmokeEmission emission(const ClockReading& clock);
    // One "Warning: " line when the step did not emit all its particles, once for as long as
    // the reason stays and every step cuts some.
    void reportShortfall(const SmokeEmission& step);
    // The list of a particle node's "sp"; null when it has none.
    static SmokeParticleList* listOf(DagNode* particles);
    // The direct field query of a vortex set: its "p" and "rlog", where it has them.
    static void askField(DagNode* set, SmokeEmission::Target& target);

private:
    Plugs plugs_;
    bool plugsLooked_ = false;
    bool plugsUsable_ = false;
    // The clock's time step of the last step, where that step left the emission clock in step
    // with the scene's (a positive frequency); not a number where it did not, or before any.
    double stepOfInStepClock_ = std::numeric_limits<double>::quiet_NaN();
};
