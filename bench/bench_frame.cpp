// One frame of the whole simulation, as playback runs it: the default scene that the root builds,
// N vortex rings that never die, a noise node and a turbulence box, all made by command lines,
// then the clock's frame set and the root's update pulled. Reports the time of a frame step and
// the heap allocations it makes (counted by the global operator new of this program).
//
// Frames 1 to 24 are played while the scene is made ready; the timed frames are 25 to 48.

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "math/EmitterFrame.h"
#include "math/WorkerPool.h"
#include "scene/SceneRegistration.h"
#include "sources/SourcesRegistration.h"
#include "vortex/VortexRegistration.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string>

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
constexpr unsigned Seed = 20240611;

void registerOnce() {
    static const bool done = [] {
        CommandRegistration::registerAll();
        SceneRegistration::registerAll();
        VortexRegistration::registerAll();
        SourcesRegistration::registerAll();
        return true;
    }();
    (void)done;
}

std::string number(double x) {
    std::ostringstream out;
    out.precision(17);
    out << x;
    return out.str();
}

void set(const std::string& path, double value) {
    Command::execute(String(("set -path " + path + " -value " + number(value)).c_str()));
}

void setVector(const std::string& path, double x, double y, double z) {
    set(path + ".x", x);
    set(path + ".y", y);
    set(path + ".z", z);
}

// A uniform number in [lo, hi) from the generator's raw output, the same on every library.
double uniform(std::mt19937& random, double lo, double hi) {
    return lo + (hi - lo) * (double(random()) / 4294967296.0);
}

// The default scene with the rings spread at random (fixed seed) over a cube that grows with
// their number, so that their density stays that of 100 rings in a cube of side 8.
class FrameScene {
public:
    explicit FrameScene(int rings) {
        registerOnce();
        DagNode::counterRegistry().clear();
        // The default scene names types that this program does not link (particles, sky,
        // image layers) and says so on the error stream.
        std::streambuf* saved = std::cerr.rdbuf(nullptr);
        root_ = DagNode::createByTypeName("Scene");
        root_->init();
        DagNode::assignDefaultName(root_);
        std::cerr.rdbuf(saved);

        const double side = 8.0 * std::cbrt(rings / 100.0);
        std::mt19937 random(Seed);
        for (int i = 0; i < rings; ++i) addRing(random, side);
        addNoise(side);
        addTurbulence(side);
        for (frame_ = 1; frame_ <= WarmUpFrames; ++frame_) step();
    }
    ~FrameScene() {
        delete root_;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }

    void step() {
        DagNode::findNodeByPath(":Clock0")->setInt("f", frame_);
        root_->update("update");
    }
    void next() {
        step();
        ++frame_;
    }

private:
    static void addRing(std::mt19937& random, double side) {
        DagNode* ring = Command::execute("new -type VortexRing -path :VortexSet0");
        const std::string path = ring->path().c_str();
        const double h = side / 2.0;
        setVector(path + ".center", uniform(random, -h, h), uniform(random, -h, h), uniform(random, -h, h));
        const double theta = uniform(random, 0.0, 6.283185307179586);
        const double z = uniform(random, -1.0, 1.0);
        const double r = std::sqrt(1.0 - z * z);
        const EmitterFrame frame = EmitterFrame::about(Vec3d(r * std::cos(theta), r * std::sin(theta), z));
        setVector(path + ".ex", frame.ex.x, frame.ex.y, frame.ex.z);
        setVector(path + ".ey", frame.ey.x, frame.ey.y, frame.ey.z);
        setVector(path + ".ez", frame.ez.x, frame.ez.y, frame.ez.z);
        const double radius = uniform(random, 0.5, 1.0);
        set(path + ".cx[0].y", radius / 2.0);
        set(path + ".cy[0].x", 1.5707963267948966);
        set(path + ".cy[0].y", radius / 2.0);
        set(path + ".thickness", uniform(random, 0.5, 1.5));
        set(path + ".ttl", 1e9);
        set(path + ".ttd", 1e9);
        // "set" takes numbers only: the switch goes through the plug. A ring that splits would
        // change the count being measured.
        ring->setBool("split", false);
    }

    static void addNoise(double side) {
        DagNode* noise = Command::execute("new -type Noise -path :");
        const std::string transform = noise->parent()->path().c_str();
        for (const char* scale : {".sx", ".sy", ".sz"}) set(transform + scale, side);
        set(std::string(noise->path().c_str()) + ".mod", 1);
        set(std::string(noise->path().c_str()) + ".radius", 1.0);
    }

    static void addTurbulence(double side) {
        DagNode* turbulence = Command::execute("new -type Turbulence -path :");
        const std::string transform = turbulence->parent()->path().c_str();
        for (const char* axis : {".tx", ".ty", ".tz"}) set(transform + axis, -side / 2.0);
        for (const char* scale : {".sx", ".sy", ".sz"}) set(transform + scale, side);
    }

    DagNode* root_ = nullptr;
    int frame_ = 0;
};

// Arguments: the number of rings, and the threads that fill the field cache (0: one per core).
void BM_FrameStep(benchmark::State& state) {
    WorkerPool::shared().setThreadCount(int(state.range(1)));
    FrameScene scene(int(state.range(0)));
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocations.load(std::memory_order_relaxed);
        scene.next();
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] = double(allocated) / double(state.iterations());
}
BENCHMARK(BM_FrameStep)
    ->ArgNames({"rings", "threads"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Iterations(TimedFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
