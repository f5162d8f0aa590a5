#pragma once

#include <cstddef>

// Bounds that keep a particle system's memory and time finite whatever its plugs hold: the
// emitters, splitting and scene files never grow one list beyond MaxParticles, and one emitter
// appends at most MaxEmittedPerUpdate particles per frame step, few enough that the step that
// samples, moves and shades them stays well within a second.
struct SmokeLimits {
    static constexpr std::size_t MaxParticles = std::size_t(1) << 20;
    static constexpr std::size_t MaxEmittedPerUpdate = std::size_t(1) << 12;
};
