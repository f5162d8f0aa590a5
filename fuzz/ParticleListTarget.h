#pragma once

#include <cstddef>
#include <cstdint>

// A particle list as a scene file holds it (the value of a particle plug) read from memory; a
// list that was accepted is written and read again, which must give back the same text.
class ParticleListTarget {
public:
    static int run(const std::uint8_t* data, std::size_t size);
};
