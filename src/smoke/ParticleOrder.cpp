#include "smoke/ParticleOrder.h"

#include "math/WorkerPool.h"
#include "smoke/ParticleChunks.h"
#include "smoke/Scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<double, std::uint32_t>;

// The keys sorted a block at a time.
constexpr std::size_t Block = 2048;

// Sorts blocks of a fixed size on every thread, then merges neighbouring runs, a pair of them
// per task, until one run is left. The keys are all distinct (the place breaks ties), so the
// order comes out the same however the work is shared.
void sortKeys(std::vector<Key>& keys, std::vector<Key>& spare) {
    const std::size_t n = keys.size();
    auto range = [n](std::size_t first, std::size_t width) { return std::min(n, first + width); };
    auto sortBlock = [&](int block, int) {
        const std::size_t first = std::size_t(block) * Block;
        std::sort(keys.begin() + first, keys.begin() + range(first, Block));
    };
    WorkerPool::shared().run(int((n + Block - 1) / Block), sortBlock);
    if (n > Block) resizeScratch(spare, n);
    for (std::size_t width = Block; width < n; width *= 2) {
        auto mergePair = [&](int pair, int) {
            const std::size_t first = std::size_t(pair) * 2 * width;
            const std::size_t middle = range(first, width), end = range(first, 2 * width);
            std::merge(keys.begin() + first, keys.begin() + middle, keys.begin() + middle, keys.begin() + end,
                       spare.begin() + first);
        };
        WorkerPool::shared().run(int((n + 2 * width - 1) / (2 * width)), mergePair);
        keys.swap(spare);
    }
}

}  // namespace

void ParticleOrder::sortByKey(SmokeParticleList& particles, bool farthestFirst) {
    static std::vector<Key> keys, spare;
    static SmokeParticleList ordered;
    const std::size_t n = particles.size();
    resizeScratch(keys, n);
    // The place breaks ties, which makes the sort stable; a key that is no number sorts last.
    ParticleChunks::run(n, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            const double key = particles[i].sortKey;
            keys[i] = {key == key ? key : HUGE_VAL, std::uint32_t(i)};
        }
    });
    sortKeys(keys, spare);
    if (farthestFirst) std::reverse(keys.begin(), keys.end());
    bool unchanged = true;
    for (std::size_t i = 0; i < n && unchanged; ++i) unchanged = keys[i].second == i;
    if (unchanged) return;
    resizeScratch(ordered, n);
    // Room for the children of the next split pass, which the list takes over below.
    ordered.reserve(n + n / 4);
    ParticleChunks::run(n, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) ordered[i] = particles[keys[i].second];
    });
    particles.swap(ordered);
}
