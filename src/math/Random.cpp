#include "math/Random.h"

#include <cstdint>
#include <cstring>

namespace {

// The finalizer of splitmix64: every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t h) {
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
}

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

unsigned long long& Random::state() {
    static unsigned long long next = 1;  // as if srand(1) had been called
    return next;
}

int Random::rand() {
    // Linear congruential step kept to 32 bits; the upper bits are the well-mixed ones.
    unsigned long long& next = state();
    next = (next * 1103515245ULL + 12345ULL) & 0xFFFFFFFFULL;
    return int((next >> 16) & 0x7FFF);
}

void Random::srand(unsigned seed) { state() = seed; }

std::array<int, 3> Random::drawnFrom(double x, double y, double z) {
    const std::uint64_t h = mixed(bitsOf(x) ^ mixed(bitsOf(y) ^ mixed(bitsOf(z) + 0x9E3779B97F4A7C15ULL)));
    return {int(h & Max), int((h >> 15) & Max), int((h >> 30) & Max)};
}
