#pragma once

#include "math/Mat4d.h"
#include "math/TwistLog.h"
#include "smoke/SmokeLimits.h"
#include "smoke/SmokeParticle.h"

#include <cstddef>

class Plug;

// One emission step of a smoke emitter: the events of the step, each a pattern of new particles
// in the emitter's frame, every particle moved forward through the field by its own time offset
// within the step and appended to a particle list. Random numbers come from the process-wide
// 15-bit generator, so a replay after srand repeats the smoke.
//
// A step is bounded by what a particle list holds: a step whose events would together make more
// particles than SmokeLimits::MaxParticles emits none of them, and of the others it emits as many
// whole events as the room left in the list takes; what it emits depends on nothing but its
// inputs (not on the time it takes). A point whose particle would hold a number that is not
// finite is skipped. shortfall() tells whether, and why, particles were not emitted.
class SmokeEmission {
public:
    // The mass of every new particle of an emitter whose "mass" was left as it came.
    static constexpr double DefaultMass = 0.001;

    // Why some particles of the step's events were not emitted.
    enum class Shortfall { None, TooMany, ListFull, NotFinite };

    struct Target {
        SmokeParticleList* list = nullptr;
        // The direct field query; without it the field is zero.
        Plug* point = nullptr;
        Plug* twist = nullptr;
    };

    struct Settings {
        Mat4d frame = Mat4d::identity();
        double radius = 0.1;
        double size = 0.1;
        double mass = DefaultMass;
        double freq = 7.0;
        // The emission clock before this step, and the clock's time f * dt.
        double asynchtime = 0.0;
        double clockTime = 0.0;
        int key = 0;
    };

    SmokeEmission(const Target& target, const Settings& settings);

    // A jittered cubic lattice of spaceRes^3 points over [-radius, radius]^3 per event; one
    // point at the frame's origin, without random numbers, for spaceRes 1.
    void lattice(long long events, long long spaceRes);
    // spaceRes points on the circle of the radius in the frame's xy plane, turned by phase.
    void circle(long long events, long long spaceRes, double phase);

    // Points visited so far.
    std::size_t visited() const { return visited_; }
    // The first reason, in the order of the enumeration, that applied so far.
    Shortfall shortfall() const;

    // S = rand / 32767 - 0.5, a particle's phase within its event.
    static double drawPhase();

private:
    // How many of the step's events are emitted, each of perEvent points (notes why not all).
    long long eventsThatFit(long long events, double perEvent);
    TwistLog fieldAt(const Pnt3d& x);
    void append(const Pnt3d& x, const TwistLog& field, double phase, long long event);

    Target target_;
    Settings settings_;
    std::size_t visited_ = 0;
    std::size_t room_;
    bool tooMany_ = false;
    bool listFull_ = false;
    bool skipped_ = false;
};
