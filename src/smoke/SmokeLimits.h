#pragma once

#include <cstddef>

// Bounds that keep a particle system's memory and time finite whatever its plugs hold: the
// emitters, splitting and scene files never grow one list beyond MaxParticles (an emitter step
// that asks for more emits nothing), and one emitter stops emitting in a frame step once it has
// spent EmissionSeconds of processor time on it. A normal scene meets neither bound.
struct SmokeLimits {
    static constexpr std::size_t MaxParticles = std::size_t(1) << 20;
    static constexpr double EmissionSeconds = 0.5;
};
