// The obstacle's hot paths with the default mesh and its shipped matrix: the field query the
// vortex set makes for every point near it, the per-frame step (one cached query per surface
// sample and the solve) and the placement of the matrix when the obstacle moves.

#include "commands/Command.h"
#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/SceneRegistration.h"
#include "vortex/VortexRegistration.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A wind blowing the same everywhere, which the vortex set sums.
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
    void compute(Plug* plug) override { plug->setTwistLog(TwistLog(0, 0, 0, 1.0, 0.2, -0.1)); }
};

class BenchRoot : public DagNode {
public:
    static DagNode* create() { return new BenchRoot; }
    void init() override { dataBlock()->addInt(0, 0, 2147483647, "renderIn", false, true); }
    int typeId() const override { return 9403; }
    const String& typeName() const override {
        static const String n("BenchRoot");
        return n;
    }
};

std::string dataFile(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/data/" + name;
}

// The default obstacle in a wind, stepped once: its matrix is loaded, placed and solved.
struct Scene {
    DagNode* root;
    DagNode* clock;
    DagNode* set;
    DagNode* obstacle;

    Scene() {
        static bool registered = false;
        if (!registered) {
            registered = true;
            CommandRegistration::registerAll();
            SceneRegistration::registerAll();
            VortexRegistration::registerAll();
            DagNode::registerNode(58, "Wind", BenchWind::create);
            DagNode::registerNode(9403, "BenchRoot", BenchRoot::create);
        }
        root = DagNode::createByTypeName("BenchRoot");
        DagNode::root() = root;
        root->init();
        clock = Command::execute("new -type Clock -path :");
        set = Command::execute("new -type VortexSet -path :");
        Command::execute("new -type Wind -path :");
        obstacle = Command::execute("new -type Obstacle -path :");
        obstacle->setString("meshfile", dataFile("obstacle.obs").c_str());
        obstacle->setString("matrixfile", dataFile("obstacle1.0_4x6.mat").c_str());
        clock->setDouble("dt", 1.0 / 24.0);
        step(1);
    }
    ~Scene() {
        delete root;
        DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }
    void step(int frame) {
        clock->setInt("f", frame);
        set->update("update");
        obstacle->update("update");
    }
};

// Points just outside the mesh (a unit icosahedron), among its boundary vortices: each query
// moves the point, which the plug would otherwise answer from its last value, and the points
// run over and over a short line there, never leaving the obstacle's reach.
void BM_ObstacleFieldQuery(benchmark::State& state) {
    Scene scene;
    Plug* p = scene.obstacle->plug("p");
    Plug* rlog = scene.obstacle->plug("rlog");
    constexpr int PointsOnTheLine = 1000;
    int i = 0;
    for (auto _ : state) {
        i = i + 1 < PointsOnTheLine ? i + 1 : 0;
        p->setPnt3d(Pnt3d(1.05, 0.2 + 1e-4 * i, 0.1));
        benchmark::DoNotOptimize(rlog->getTwistLog());
    }
}
BENCHMARK(BM_ObstacleFieldQuery);

void BM_ObstacleStep(benchmark::State& state) {
    Scene scene;
    int frame = 1;
    for (auto _ : state) scene.step(++frame);
}
BENCHMARK(BM_ObstacleStep);

void BM_ObstaclePlacement(benchmark::State& state) {
    Scene scene;
    DagNode* transform = scene.obstacle->parent();
    double angle = 0.0;
    for (auto _ : state) {
        angle += 1.0;
        transform->setDouble("rz", angle);
        benchmark::DoNotOptimize(scene.obstacle->data("v2vTreated"));
    }
}
BENCHMARK(BM_ObstaclePlacement);

}  // namespace
