#pragma once

#include <cstddef>

// The bound that keeps a particle system's memory and time finite whatever its plugs hold: the
// emitters, splitting and scene files never grow one list beyond MaxParticles (an emitter step
// that asks for more emits nothing). A normal scene does not meet it.
struct SmokeLimits {
    static constexpr std::size_t MaxParticles = std::size_t(1) << 20;
};
