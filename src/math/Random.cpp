#include "math/Random.h"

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
