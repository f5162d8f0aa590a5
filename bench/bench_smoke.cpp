// The particle systems' frame: one step of N particles (field queries through the vortex set's
// cache of a few rings, deformation, splitting and self-shadowing) in the system that asks the
// vortex set and in the one that reads the cache itself, the shading pass alone, and the
// client-side work of one splat pass (depth sort and the quads' arrays).

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "math/Angles.h"
#include "math/Pnt2d.h"
#include "math/Vec3d.h"
#include "scene/PlugBounds.h"
#include "scene/SceneRegistration.h"
#include "smoke/NSmokeGPUParticles.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/SelfShadowing.h"
#include "smoke/SmokeRegistration.h"
#include "smoke/SplatBatch.h"
#include "vortex/VortexRegistration.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

class BenchRoot : public DagNode {
public:
    static DagNode* create() { return new BenchRoot; }
    int typeId() const override { return 9501; }
    const String& typeName() const override {
        static const String n("SmokeBenchRoot");
        return n;
    }
    void init() override {
        dataBlock()->addInt(0, 0, IntBound, "renderIn", false, true);
        dataBlock()->addDouble(0.0, 0.0, DoubleBound, "shadingTime", false, true);
    }
};

// A clock, the vortex set with four rings, ":SmokeParticles0" and ":SmokeGPUParticles0", one
// of them (the second when `second`) holding n particles in a cloud about the rings, a little
// stretched, deforming, splitting and shaded.
struct Scene {
    DagNode* root;
    DagNode* clock;
    DagNode* set;
    NSmokeParticles* particles;
    NSmokeGPUParticles* gpu;
    SmokeParticleSystem* measured;
    SmokeParticleList cloud;
    int frame = 0;

    explicit Scene(int n, bool second = false) {
        static const bool registered = [] {
            CommandRegistration::registerAll();
            SceneRegistration::registerAll();
            VortexRegistration::registerAll();
            SmokeRegistration::registerAll();
            DagNode::registerNode(9501, "SmokeBenchRoot", BenchRoot::create);
            return true;
        }();
        (void)registered;
        root = DagNode::createByTypeName("SmokeBenchRoot");
        DagNode::root() = root;
        root->init();
        clock = Command::execute("new -type Clock -path :");
        set = Command::execute("new -type VortexSet -path :");
        particles = static_cast<NSmokeParticles*>(Command::execute("new -type SmokeParticles -path :"));
        gpu = static_cast<NSmokeGPUParticles*>(Command::execute("new -type SmokeGPUParticles -path :"));
        DagNode::connect(particles, "sp", set, "sp");
        DagNode::connect(gpu, "sp", set, "spGPU");
        for (int k = 0; k < 4; ++k) ring(Pnt3d(0.6 * k, 0.2 * k, -0.3 * k), 0.5 + 0.1 * k);
        measured = second ? static_cast<SmokeParticleSystem*>(gpu) : particles;
        measured->setBool("split", true);
        measured->setBool("shaded", true);
        measured->setDouble("ttd", 1e9);
        cloud.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            SmokeParticle p;
            // Irrational steps: no two particles share a place.
            p.position = Pnt3d(2.0 * std::fmod(i * 0.6180339887498949, 1.0) - 0.2,
                               1.2 * std::fmod(i * 0.4142135623730950, 1.0) - 0.3,
                               1.4 * std::fmod(i * 0.7320508075688772, 1.0) - 0.9);
            p.shape = Mat3d(0.0121, 0.001, 0, 0.001, 0.01, 0, 0, 0, 0.0081);
            p.mass = 0.001;
            p.age = 1.0;
            cloud.push_back(p);
        }
        restore();
    }
    ~Scene() {
        delete root;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }
    void ring(const Pnt3d& center, double r) {
        DagNode* ring = Command::execute("new -type VortexRing -path :VortexSet0");
        ring->setPnt3d("center", center);
        ring->setVec3d("ex", Vec3d(1, 0, 0));
        ring->setVec3d("ey", Vec3d(0, 1, 0));
        ring->setVec3d("ez", Vec3d(0, 0, 1));
        ring->setPnt2dArray("cx", {Pnt2d(0.0, r / 2.0), Pnt2d(0.0, 0.0)});
        ring->setPnt2dArray("cy", {Pnt2d(Pi / 2.0, r / 2.0), Pnt2d(0.0, 0.0)});
        ring->setPnt2dArray("cz", {Pnt2d(0.0, 0.0), Pnt2d(0.0, 0.0)});
        ring->setDouble("t", 1.0);
        ring->setDouble("ttd", 1e9);
    }
    void restore() { *measured->particles() = cloud; }
    // The frame step as the scene runs it: the vortex set, then the particles.
    void step() {
        clock->setInt("f", ++frame);
        set->update("update");
        particles->update("update");
        gpu->update("update");
    }
};

// Steps taken before the timing: the first lays the field cache and grows what the nodes keep
// from step to step, and at 1e5 particles it costs several steady ones, while the timing runs
// only a few steps there.
constexpr int WarmUpSteps = 2;

// Frame steps of a cloud restored before each, in the first system or the second.
void frameSteps(benchmark::State& state, bool second) {
    Scene scene(int(state.range(0)), second);
    for (int i = 0; i < WarmUpSteps; ++i) {
        scene.restore();
        scene.step();
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        state.ResumeTiming();
        scene.step();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FrameStep(benchmark::State& state) { frameSteps(state, false); }
BENCHMARK(BM_FrameStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same frame with the cloud in the system that blends and differentiates the cache itself.
void BM_GPUFrameStep(benchmark::State& state) { frameSteps(state, true); }
BENCHMARK(BM_GPUFrameStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShadingPass(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    SmokeParticleList& list = *scene.particles->particles();
    const SelfShadowing::Inputs inputs;
    for (auto _ : state) SelfShadowing::shade(list, inputs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShadingPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Everything of a splat pass but the OpenGL calls: the depth sort and the arrays of the quads,
// kept from pass to pass as the particle node keeps them. The eye goes round the cloud, a golden
// angle a pass, so that every pass sorts the particles into an order of its own (a list already
// in order leaves the sort early).
void BM_SplatPass(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    SmokeParticleList& list = *scene.particles->particles();
    SplatBuilder::Settings settings;
    LookTable looks;
    SplatBatch batch;
    const Pnt3d middle(0.8, 0.3, -0.2);
    constexpr double GoldenAngle = 2.399963229728653;
    double angle = 0.0;
    const auto pass = [&] {
        angle = std::fmod(angle + GoldenAngle, 2.0 * Pi);
        settings.eye = middle + Vec3d(6.0 * std::sin(angle), 0.0, 6.0 * std::cos(angle));
        scene.particles->setPnt3d("eye", settings.eye);
        scene.particles->sortByEyeDistance();
        benchmark::DoNotOptimize(batch.fill(list, settings, looks));
    };
    // The first pass grows what the node keeps from pass to pass; at 1e5 particles, where only
    // a few passes are timed, it would be most of the figure.
    pass();
    for (auto _ : state) pass();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SplatPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
