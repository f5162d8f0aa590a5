// The vortex set's hot paths: a field query per point through the plugs (direct sum and the
// cached, turbulent query every particle makes each frame) and the per-frame cache build.

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/ValuePlug.h"
#include "math/Pnt2d.h"
#include "scene/SceneRegistration.h"
#include "vortex/SiteList.h"
#include "vortex/VortexRegistration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A field source with a cheap affine field, standing in for the wind nodes.
class BenchWind : public DagNode {
public:
    static DagNode* create() { return new BenchWind; }
    int typeId() const override { return 58; }
    const String& typeName() const override {
        static const String n("Wind");
        return n;
    }
    void init() override {
        DataBlock* block = dataBlock();
        block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, true);
        block->affects("p", "rlog");
    }
    void compute(Plug* plug) override {
        const Pnt3d& p = getPnt3d("p");
        plug->setTwistLog(TwistLog(0.1, 0.2, 0.3, 1 + 0.5 * p.y, 2 - 0.25 * p.z, 3 + p.x));
    }
};

class BenchParticlePlug : public ValuePlug<std::vector<Pnt3d>>, public SiteList {
public:
    explicit BenchParticlePlug(DataBlock* block) : ValuePlug(block) {}
    static Plug* create(DataBlock* block) {
        auto* plug = new BenchParticlePlug(block);
        plug->allocData();
        return plug;
    }
    int typeId() const override { return 9401; }
    const String& typeName() const override {
        static const String n("SmokeParticles");
        return n;
    }
    void writeValue(std::ostream&) const override {}
    bool readValue(std::istream&) override { return true; }
    void appendSites(std::vector<Pnt3d>& sites) const override {
        sites.insert(sites.end(), value().begin(), value().end());
    }
};

class BenchRoot : public DagNode {
public:
    static DagNode* create() { return new BenchRoot; }
    int typeId() const override { return 9402; }
    const String& typeName() const override {
        static const String n("BenchRoot");
        return n;
    }
};

// A scene of a clock, the vortex set and `sources` wind nodes; particles on a jittered lattice.
struct Scene {
    DagNode* root;
    DagNode* clock;
    DagNode* set;
    std::vector<Pnt3d> particles;

    Scene(int sources, int particleCount) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            CommandRegistration::registerAll();
            SceneRegistration::registerAll();
            VortexRegistration::registerAll();
            DagNode::registerNode(58, "Wind", BenchWind::create);
            DagNode::registerNode(9402, "BenchRoot", BenchRoot::create);
            Plug::registerType("SmokeParticles", BenchParticlePlug::create);
        }
        root = DagNode::createByTypeName("BenchRoot");
        DagNode::root() = root;
        clock = Command::execute("new -type Clock -path :");
        set = Command::execute("new -type VortexSet -path :");
        for (int i = 0; i < sources; ++i) Command::execute("new -type Wind -path :");
        for (int i = 0; i < particleCount; ++i)
            particles.push_back(Pnt3d(std::fmod(i * 0.37, 4.0), std::fmod(i * 0.61, 4.0), std::fmod(i * 0.17, 4.0)));
        set->setData("sp", &particles);
    }
    ~Scene() {
        delete root;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }
};

void BM_DirectQuery(benchmark::State& state) {
    Scene scene(int(state.range(0)), 0);
    Plug* p = scene.set->plug("p");
    Plug* rlog = scene.set->plug("rlog");
    double x = 0.0;
    for (auto _ : state) {
        x += 1e-3;
        p->setPnt3d(Pnt3d(x, 0.5, 0.25));
        benchmark::DoNotOptimize(rlog->getTwistLog());
    }
}
BENCHMARK(BM_DirectQuery)->Arg(1)->Arg(16);

// Value and Jacobian of the query the particles make (cache, no obstacle, no turbulence).
void BM_NoisyQueryWithJacobian(benchmark::State& state) {
    Scene scene(4, 1000);
    scene.clock->setInt("f", 1);
    Plug* p = scene.set->plug("pnoisy");
    Plug* rlog = scene.set->plug("rlogNoisy");
    Plug* jac = scene.set->plug("jacNoisy");
    scene.set->data("octree");  // the frame's cache is built once, before the particles ask
    std::size_t i = 0;
    for (auto _ : state) {
        p->setPnt3d(scene.particles[i++ % scene.particles.size()]);
        benchmark::DoNotOptimize(rlog->getTwistLog());
        benchmark::DoNotOptimize(jac->getMat3d());
    }
}
BENCHMARK(BM_NoisyQueryWithJacobian);

void BM_CacheBuild(benchmark::State& state) {
    Scene scene(4, int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        scene.clock->setInt("f", ++frame);
        benchmark::DoNotOptimize(scene.set->data("octree"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CacheBuild)->Arg(1000)->Arg(10000);

// The steps of a ring's life at an emitter's defaults (5 time units at 24 frames a unit).
constexpr int RingLife = 120;

// A circle of radius 1 in a plane of constant z, one time unit old, of that many harmonics:
// where each of the benchmark ring's lives starts. Its centre lies off the field cache's cell
// faces: samples on a face (a circle about the origin has four) fall into one cell or the next by
// the last bit of their rounding, and the cost of a step with them.
void placeRing(DagNode* ring, int harmonics) {
    std::vector<Pnt2d> cx(harmonics, Pnt2d(0, 0)), cy = cx, cz = cx;
    cx[0] = Pnt2d(0, 0.5);
    cy[0] = Pnt2d(1.5707963267948966, 0.5);
    ring->setPnt3d("center", Pnt3d(0.1234567, 0.2345678, 0.3456789));
    ring->setPnt2dArray("cx", cx);
    ring->setPnt2dArray("cy", cy);
    ring->setPnt2dArray("cz", cz);
    ring->setVec3d("ex", Vec3d(1, 0, 0));
    ring->setVec3d("ey", Vec3d(0, 1, 0));
    ring->setVec3d("ez", Vec3d(0, 0, 1));
    ring->setDouble("t", 1.0);
}

// One step of a ring that carries itself through its own field, by its counts of motion samples
// and harmonics: 12 and 2 are an emitter's defaults; 48 and 2 cost four times the field queries
// and a fit of the same size; 48 and 12 fit six times the harmonics as well. Its own field widens
// the ring as it travels, and a wider ring costs more a step: the ring is placed afresh every
// RingLife steps, so that every run measures the same lives whatever its number of steps.
void BM_RingStep(benchmark::State& state) {
    Scene scene(0, 0);
    DagNode* ring = Command::execute("new -type VortexRing -path :VortexSet0");
    const int harmonics = int(state.range(1));
    ring->setInt("nbMotionSamples", int(state.range(0)));
    ring->setInt("nbMotionHarmonics", harmonics);
    ring->setDouble("ttd", 1e300);
    ring->setDouble("ttl", 1e300);
    ring->setBool("split", false);
    scene.clock->setDouble("dt", 1.0 / 24);
    int frame = 0;
    for (auto _ : state) {
        if (frame % RingLife == 0) placeRing(ring, harmonics);
        scene.clock->setInt("f", ++frame);
        ring->update("update");
    }
}
BENCHMARK(BM_RingStep)->Args({12, 2})->Args({48, 2})->Args({48, 12});

}  // namespace
