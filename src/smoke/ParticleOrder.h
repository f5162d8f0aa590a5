#pragma once

#include "smoke/SmokeParticle.h"

// The ordering passes' sort: by sortKey, keeping the order of equal keys. Particles are large
// records, so the keys are sorted with their places and the list is moved once, both on the
// worker pool: the keys in blocks then merged, the particles in chunks.
class ParticleOrder {
public:
    // Ascending keys, or, with farthestFirst, the exact reverse of that order (equal keys then
    // come out in the reverse of their previous order).
    static void sortByKey(SmokeParticleList& particles, bool farthestFirst);
};
