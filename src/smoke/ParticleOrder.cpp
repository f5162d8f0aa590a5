#include "smoke/ParticleOrder.h"

#include "smoke/Scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

void ParticleOrder::sortByKey(SmokeParticleList& particles, bool farthestFirst) {
    static std::vector<std::pair<double, std::uint32_t>> keys;
    static SmokeParticleList ordered;
    const std::size_t n = particles.size();
    resizeScratch(keys, n);
    // The place breaks ties, which makes the sort stable; a key that is no number sorts last.
    for (std::size_t i = 0; i < n; ++i) {
        const double key = particles[i].sortKey;
        keys[i] = {key == key ? key : HUGE_VAL, std::uint32_t(i)};
    }
    std::sort(keys.begin(), keys.end());
    if (farthestFirst) std::reverse(keys.begin(), keys.end());
    bool unchanged = true;
    for (std::size_t i = 0; i < n && unchanged; ++i) unchanged = keys[i].second == i;
    if (unchanged) return;
    resizeScratch(ordered, n);
    // Room for the children of the next split pass, which the list takes over below.
    ordered.reserve(n + n / 4);
    for (std::size_t i = 0; i < n; ++i) ordered[i] = particles[keys[i].second];
    particles.swap(ordered);
}
