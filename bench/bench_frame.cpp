// One frame of the whole simulation, as playback runs it: the default scene that the root builds,
// N vortex rings that never die, a noise node and a turbulence box, all made by command lines,
// and as many smoke particles as asked in the default particle node (deforming with the field,
// never splitting or dying), then the clock's frame set and the root's update pulled. Reports
// the time of a frame step and the heap allocations it makes (counted by the global operator
// new of this program); and the time of one particle's query with its Jacobian in that scene.
//
// Frames 1 to 24 are played while the scene is made ready; the timed frames are 25 to 48.

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/EmitterFrame.h"
#include "math/WorkerPool.h"
#include "scene/SceneRegistration.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/SmokeRegistration.h"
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
        SmokeRegistration::registerAll();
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
// their number, so that their density stays that of 100 rings in a cube of side 8; the particles
// at random over the same cube.
class FrameScene {
public:
    FrameScene(int rings, int particles, bool turbulence = true) {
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
        if (turbulence) addTurbulence(side);
        addParticles(random, side, particles);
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
    const SmokeParticleList& particles() { return *particles_->particles(); }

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

    // The particle list is filled directly: no command makes particles but an emitter's step.
    void addParticles(std::mt19937& random, double side, int count) {
        particles_ = static_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0"));
        const std::string path = particles_->path().c_str();
        set(path + ".ttd", 1e9);
        set(path + ".maxStretch", 1e9);
        // Deforming particles ask for the Jacobian of the field too; "set" takes numbers only.
        particles_->setBool("split", true);
        SmokeParticleList& list = *particles_->particles();
        const double h = side / 2.0;
        for (int i = 0; i < count; ++i) {
            SmokeParticle p;
            p.position = Pnt3d(uniform(random, -h, h), uniform(random, -h, h), uniform(random, -h, h));
            p.shape = Mat3d(0.0121, 0.001, 0, 0.001, 0.01, 0, 0, 0, 0.0081);
            p.mass = 0.001;
            p.age = 1.0;
            list.push_back(p);
        }
    }

    DagNode* root_ = nullptr;
    NSmokeParticles* particles_ = nullptr;
    int frame_ = 0;
};

// Arguments: the number of rings, the number of particles, and the threads that fill the
// field cache (0: one per core).
void BM_FrameStep(benchmark::State& state) {
    WorkerPool::shared().setThreadCount(int(state.range(2)));
    FrameScene scene(int(state.range(0)), int(state.range(1)));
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

// One particle's query as a particle node asks it, value then Jacobian, at the particles of the
// scene of 100 rings after its timed frames: the cache, with or without the turbulence box.
void BM_ParticleQueryWithJacobian(benchmark::State& state) {
    WorkerPool::shared().setThreadCount(1);
    FrameScene scene(100, 10000, state.range(0) != 0);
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

}  // namespace
