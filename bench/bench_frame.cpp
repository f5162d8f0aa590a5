// One frame of the whole simulation, as playback runs it: the default scene that the root builds,
// N vortex rings that never die, a noise node and a turbulence box, all made by command lines,
// and as many smoke particles as asked in the default particle node (deforming with the field,
// never splitting or dying), then the clock's frame set and the root's update pulled. Reports
// the time of a frame step and the heap allocations it makes (counted by the global operator
// new of this program); and the time of one particle's query with its Jacobian in that scene.
//
// Frames 1 to 24 are played while the scene is made ready; the timed frames are 25 to 48.

#include "FrameScene.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/WorkerPool.h"
#include "sources/NNoiseGenerator.h"
#include "vortex/FieldCacheFill.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FieldSnapshotSource.h"
#include "vortex/PlugOctree.h"
#include "vortex/SegmentKernel.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every allocation of the program passes here; only the count is added. (GCC takes the free of
// memory that this operator new took from malloc for a mismatch once both are inlined.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int WarmUpFrames = 24;
constexpr int TimedFrames = 24;

void warmUp(FrameScene& scene) {
    while (scene.frame() < WarmUpFrames) scene.next();
}

// Arguments: the number of rings, the number of particles, and the threads that fill the
// field cache (0: one per core).
void BM_FrameStep(benchmark::State& state) {
    WorkerPool::shared().setThreadCount(int(state.range(2)));
    FrameScene scene(int(state.range(0)), int(state.range(1)));
    warmUp(scene);
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocations.load(std::memory_order_relaxed);
        scene.next();
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] = double(allocated) / double(state.iterations());
}
BENCHMARK(BM_FrameStep)
    ->ArgNames({"rings", "particles", "threads"})
    ->Args({1, 0, 1})
    ->Args({10, 0, 1})
    ->Args({100, 0, 1})
    ->Args({1000, 0, 1})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({100, 10000, 1})
    ->Args({100, 10000, 0})
    ->Iterations(TimedFrames)
    ->Unit(benchmark::kMillisecond);
// A cloud ten times larger, timed over fewer frames.
BENCHMARK(BM_FrameStep)
    ->ArgNames({"rings", "particles", "threads"})
    ->Args({100, 100000, 1})
    ->Args({100, 100000, 0})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// One particle's query as a particle node asks it, value then Jacobian, at the particles of the
// scene of 100 rings after its timed frames: the cache, with or without the turbulence box.
void BM_ParticleQueryWithJacobian(benchmark::State& state) {
    WorkerPool::shared().setThreadCount(1);
    FrameScene scene(100, 10000, state.range(0) != 0);
    warmUp(scene);
    for (int f = 0; f < TimedFrames; ++f) scene.next();
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    Plug* point = set->plug("pnoisy");
    Plug* value = set->plug("rlogNoisy");
    Plug* jacobian = set->plug("jacNoisy");
    const SmokeParticleList& particles = scene.particles();
    std::size_t i = 0;
    for (auto _ : state) {
        point->setPnt3d(particles[i++ % particles.size()].position);
        benchmark::DoNotOptimize(value->getTwistLog());
        benchmark::DoNotOptimize(jacobian->getMat3d());
    }
}
BENCHMARK(BM_ParticleQueryWithJacobian)->ArgName("turbulence")->Arg(0)->Arg(1);

// The segment kernel alone, in each version this processor runs, on the pairs of cache leaf and
// ring segment of the frame scene: the leaves of the scene's cache after its timed frames,
// grouped by tile and batched as the fill groups them, and the rings that each tile's box meets,
// summed as the fill sums them (the noise and the turbulence left out). A pair is a leaf and a
// segment of a ring whose box holds the leaf.
//
// The flops are counted once from the kernel's code, per lane and segment: 18 for the distance
// to the segment (e = p - A: 3; e.d: 5; |e|^2: 5; |e|^2 - (u / |d|^2) (2 e.d - u): 5), and 32
// more where a lane of the batch is within reach (the kernel at the start: 5, counting the
// division as one; at the end: 13; the sum of both and its factor: 2; the chord's six
// components: 12). The flops the kernel executes count every lane of a batch that takes a
// branch; the useful ones only the pairs: 18 for each, and 32 more for each whose leaf is within
// reach of its segment. The counters give both per pair and per second, the lanes' occupancy
// (useful over executed) and the useful flops' share of the core's multiply-add peak, measured
// in the same process as BM_MultiplyAddPeak measures it.
class KernelPairs {
public:
    // The pairs of the scene of that many rings and particles, made once for all runs.
    static KernelPairs& of(int rings, int particles) {
        static std::map<std::pair<int, int>, std::unique_ptr<KernelPairs>> made;
        std::unique_ptr<KernelPairs>& pairs = made[{rings, particles}];
        if (!pairs) pairs.reset(new KernelPairs(rings, particles));
        return *pairs;
    }

private:
    KernelPairs(int rings, int particles) {
        // The same noise, and so the same pairs, every time; and the scene is stepped by the
        // baseline version whichever is timed (all give the same bits).
        NNoiseGenerator::resetNoiseSeed();
        SegmentKernel::use(SegmentKernel::Version::Baseline);
        FrameScene scene(rings, particles);
        warmUp(scene);
        for (int f = 0; f < TimedFrames; ++f) scene.next();
        for (SegmentKernel::Version v : SegmentKernel::Versions) SegmentKernel::use(v);
        std::list<DagNode*> found;
        DagNode* set = DagNode::findNodeByPath(":VortexSet0");
        set->findChildrenByType(String("VortexRing"), found);
        for (DagNode* ring : found) dynamic_cast<FieldSnapshotSource*>(ring)->appendToSnapshot(snapshot_);
        TwistOctree& cache = *static_cast<PlugOctree*>(set->plug("octree"))->octree();
        std::map<std::tuple<int, int, int>, std::vector<Pnt3d>> tiles;
        cache.forEachLeaf([&](TwistOctree::Leaf& leaf) {
            const Pnt3d g = cache.toGrid(leaf.position);
            const auto tile = [](double x) { return int(std::lround(x)) >> FieldCacheFill::TileBits; };
            tiles[{tile(g.x), tile(g.y), tile(g.z)}].push_back(leaf.position);
        });
        for (auto& [key, leaves] : tiles) {
            Tile t;
            t.leaves = std::move(leaves);
            Pnt3d lo = t.leaves[0], hi = lo;
            for (const Pnt3d& p : t.leaves)
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            snapshot_.ringsMeeting(lo, hi, t.candidates);
            snapshot_.plan(t.candidates, t.steps);
            tiles_.push_back(std::move(t));
        }
    }

public:
    // The batches of the kernel's lanes, as the fill makes them.
    void batch(const SegmentKernel::Choice& kernel) {
        batches_.clear();
        pairs_ = 0;
        flops_ = 0;
        usefulFlops_ = 0;
        for (const Tile& t : tiles_)
            for (std::size_t first = 0; first < t.leaves.size(); first += kernel.lanes) {
                Batch b{&t, {}};
                const std::size_t count = std::min<std::size_t>(kernel.lanes, t.leaves.size() - first);
                for (int l = 0; l < kernel.lanes; ++l) {
                    const Pnt3d& p = t.leaves[first + std::min<std::size_t>(l, count - 1)];
                    b.points.x[l] = p.x;
                    b.points.y[l] = p.y;
                    b.points.z[l] = p.z;
                }
                tally(b, int(count), kernel.lanes);
                batches_.push_back(b);
            }
    }

    void sumAll(const SegmentKernel::Choice& kernel) {
        FieldSnapshot::Twists out;
        for (const Batch& b : batches_) {
            snapshot_.sum(kernel, b.points, b.tile->steps, b.tile->candidates, nullptr, out);
            benchmark::DoNotOptimize(out);
        }
    }

    double pairs() const { return pairs_; }
    double flops() const { return flops_; }
    double usefulFlops() const { return usefulFlops_; }

private:
    struct Tile {
        std::vector<Pnt3d> leaves;
        std::vector<int> candidates;
        std::vector<FieldSnapshot::PlanStep> steps;
    };
    struct Batch {
        const Tile* tile;
        FieldSnapshot::Points points;
    };

    // The pairs of a batch and the flops the kernel spends on it, executed and useful, by the
    // count above. Lanes past the batch's own leaves repeat one of them and make no pairs.
    void tally(const Batch& b, int leaves, int lanes) {
        for (int r : b.tile->candidates) {
            const SegmentKernel::Ring& ring = snapshot_.kernelRing(r);
            bool inBox[SegmentKernel::MaxLanes];
            bool anyInBox = false;
            for (int l = 0; l < lanes; ++l) {
                const Pnt3d p(b.points.x[l], b.points.y[l], b.points.z[l]);
                inBox[l] = true;
                for (int a = 0; a < 3; ++a) inBox[l] = inBox[l] && ring.lo[a] <= p[a] && p[a] < ring.hi[a];
                anyInBox = anyInBox || inBox[l];
                if (inBox[l] && l < leaves) pairs_ += ring.segmentCount;
            }
            if (!anyInBox) continue;
            const SegmentKernel::Reach* s = snapshot_.reaches() + ring.firstSegment;
            for (int k = 0; k < ring.segmentCount; ++k, ++s) {
                flops_ += 18.0 * lanes;
                bool anyNear = false;
                for (int l = 0; l < lanes; ++l) {
                    const double ex = b.points.x[l] - s->ax, ey = b.points.y[l] - s->ay, ez = b.points.z[l] - s->az;
                    const double along = ex * s->projectX + ey * s->projectY + ez * s->projectZ;
                    const double e2 = ex * ex + ey * ey + ez * ez;
                    const double u = along > 0.0 ? (along < s->projectD2 ? along : s->projectD2) : 0.0;
                    const bool near = inBox[l] && e2 - (u * s->inverseD2) * ((along + along) - u) < ring.R2;
                    anyNear = anyNear || near;
                    if (inBox[l] && l < leaves) usefulFlops_ += near ? 50.0 : 18.0;
                }
                if (anyNear) flops_ += 32.0 * lanes;
            }
        }
    }

    FieldSnapshot snapshot_;
    std::vector<Tile> tiles_;
    std::vector<Batch> batches_;
    double pairs_ = 0.0, flops_ = 0.0, usefulFlops_ = 0.0;
};

// The core's multiply-add peak: twelve independent chains of fused multiply-adds in the widest
// registers the processor has (a multiply and an add each where it has no fused one). Each
// version is written out, so that it is built for its own instruction set from end to end.
#define MULTIPLY_ADDS(V, set1, multiplyAdd, rounds)                                   \
    V a[12];                                                                           \
    for (int k = 0; k < 12; ++k) a[k] = set1(1.0 + k);                                  \
    const V m = set1(0.9999999), c = set1(1e-9);                                       \
    for (std::int64_t i = 0; i < rounds; ++i)                                          \
        for (V& x : a) x = multiplyAdd(x, m, c);                                       \
    double sum = 0.0;                                                                  \
    for (const V& x : a) {                                                             \
        double lanes[sizeof(V) / sizeof(double)];                                      \
        std::memcpy(lanes, &x, sizeof(V));                                             \
        for (double y : lanes) sum += y;                                               \
    }                                                                                  \
    return sum;

__attribute__((target("avx512f"))) double peak512(std::int64_t rounds) {
    MULTIPLY_ADDS(__m512d, _mm512_set1_pd, _mm512_fmadd_pd, rounds)
}
__attribute__((target("avx2,fma"))) double peak256(std::int64_t rounds) {
    MULTIPLY_ADDS(__m256d, _mm256_set1_pd, _mm256_fmadd_pd, rounds)
}
__m128d multiplyThenAdd(__m128d a, __m128d b, __m128d c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
double peak128(std::int64_t rounds) { MULTIPLY_ADDS(__m128d, _mm_set1_pd, multiplyThenAdd, rounds) }
#undef MULTIPLY_ADDS

// The chains in the widest registers this processor has, and the flops of one round of them.
struct PeakChains {
    double (*run)(std::int64_t rounds);
    double flopsPerRound;
};

PeakChains widestChains() {
    if (__builtin_cpu_supports("avx512f")) return {peak512, 12 * 8 * 2};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return {peak256, 12 * 4 * 2};
    return {peak128, 12 * 2 * 2};
}

constexpr std::int64_t PeakRounds = 1000000;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The peak in flops a second of the thread's processor time, as the benchmarks' rates count
// it; the best of a few short runs.
double measuredPeak() {
    const PeakChains chains = widestChains();
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(chains.run(PeakRounds));
        best = std::max(best, chains.flopsPerRound * PeakRounds / (threadSeconds() - start));
    }
    return best;
}

// Arguments: the numbers of rings and particles, and the kernel's version (0 baseline, 1 AVX2,
// 2 AVX-512).
void BM_SegmentKernel(benchmark::State& state) {
    const SegmentKernel::Version version = SegmentKernel::Versions[state.range(2)];
    if (!SegmentKernel::runs(version)) {
        state.SkipWithError("this processor does not run that version");
        return;
    }
    KernelPairs& pairs = KernelPairs::of(int(state.range(0)), int(state.range(1)));
    SegmentKernel::use(version);
    const SegmentKernel::Choice kernel = SegmentKernel::chosen();
    pairs.batch(kernel);
    const double start = threadSeconds();
    for (auto _ : state) pairs.sumAll(kernel);
    const double seconds = threadSeconds() - start;
    for (SegmentKernel::Version v : SegmentKernel::Versions) SegmentKernel::use(v);
    state.SetLabel(SegmentKernel::name(version));
    const double runs = double(state.iterations());
    state.counters["ns_per_pair"] =
        benchmark::Counter(pairs.pairs() * runs * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["flops_per_pair"] = pairs.flops() / pairs.pairs();
    state.counters["flops"] = benchmark::Counter(pairs.flops() * runs, benchmark::Counter::kIsRate);
    state.counters["useful_flops_per_pair"] = pairs.usefulFlops() / pairs.pairs();
    state.counters["useful_flops"] = benchmark::Counter(pairs.usefulFlops() * runs, benchmark::Counter::kIsRate);
    state.counters["lane_occupancy"] = pairs.usefulFlops() / pairs.flops();
    // The useful flops' rate over the peak, measured right after the timing on the same core.
    state.counters["useful_share"] = seconds > 0.0 ? pairs.usefulFlops() * runs / seconds / measuredPeak() : 0.0;
}
BENCHMARK(BM_SegmentKernel)
    ->ArgNames({"rings", "particles", "version"})
    ->Args({100, 0, 0})
    ->Args({100, 0, 1})
    ->Args({100, 0, 2})
    ->Args({1000, 0, 2})
    ->Args({100, 10000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_MultiplyAddPeak(benchmark::State& state) {
    const PeakChains chains = widestChains();
    for (auto _ : state) benchmark::DoNotOptimize(chains.run(PeakRounds));
    state.counters["flops"] =
        benchmark::Counter(double(state.iterations()) * PeakRounds * chains.flopsPerRound, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MultiplyAddPeak)->Unit(benchmark::kMillisecond);

}  // namespace
