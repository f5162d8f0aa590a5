#pragma once

#include "math/WorkerPool.h"

#include <algorithm>
#include <cstddef>

// The particle passes share their list out over the process's worker pool in chunks of a fixed
// size, never one per thread: a particle's result depends on the particle alone, and what a
// chunk finds that order can change (split children, counts) is merged in chunk order, so the
// list comes out with the same bits for any number of threads.
class ParticleChunks {
public:
    static constexpr std::size_t Size = 256;

    static int count(std::size_t particles) { return int((particles + Size - 1) / Size); }

    // Calls work(begin, end, worker) for every chunk [begin, end) of [0, particles), on every
    // thread of the pool; worker (0 .. threads() - 1) names the thread for its scratch space.
    template <class Work>
    static void run(std::size_t particles, Work&& work) {
        auto chunk = [&work, particles](int item, int worker) {
            const std::size_t begin = std::size_t(item) * Size;
            work(begin, std::min(particles, begin + Size), worker);
        };
        WorkerPool::shared().run(count(particles), chunk);
    }

    // The threads a run may use: the size of a pass's per-thread scratch.
    static int threads() { return WorkerPool::shared().threadCount(); }
};
