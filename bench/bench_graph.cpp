// The graph's hot paths: typed access by plug name (every particle sets a query point and pulls
// a twist each frame), dirty propagation, and scene files of many nodes.

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/SceneFile.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

// A field node: "p" (query point) affects "rlog" (the twist at p).
class BenchField : public DagNode {
public:
    // The same id is handed to registerNode in registerTypes, so the node's typeId and the
    // registry's entry agree.
    static constexpr int id = 951;
    static const String& staticTypeName() { static const String n("BenchField"); return n; }
    static DagNode* create() { return new BenchField; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    // Declares two independent dependencies. Setting "p" dirties only "rlog", and setting "in"
    // dirties only "out". The dirty-propagation chain links nodes through the second pair.
    void init() override
    {
        DataBlock* block = dataBlock();
        block->addPnt3d(Pnt3d(0, 0, 0), "p", true, true);
        block->addTwistLog(TwistLog::zero(), "rlog", false, false);
        block->addDouble(0.0, -1e9, 1e9, "in", true, true);
        block->addDouble(0.0, -1e9, 1e9, "out", false, false);
        block->affects("p", "rlog");
        block->affects("in", "out");
    }
    // Dispatches on the plug being pulled. For "rlog", p = (1, 2, 3) gives TwistLog(-2, 1, 0, 3,
    // 0, -1). For "out", the result is "in" plus one, so down a connected chain of three nodes
    // whose first "in" is 5, the last "out" reads 8.
    void compute(Plug* plug) override
    {
        if (plug->name() == "rlog") {
            const Pnt3d& p = getPnt3d("p");
            plug->setTwistLog(TwistLog(-p.y, p.x, 0.0, p.z, 0.0, -p.x));
        } else if (plug->name() == "out") {
            plug->setDouble(getDouble("in") + 1.0);
        }
    }
};

class BenchRoot : public DagNode {
public:
    static constexpr int id = 952;
    static const String& staticTypeName() { static const String n("BenchRoot"); return n; }
    static DagNode* create() { return new BenchRoot; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};

// Every benchmark calls this function. The static flag makes the two registrations happen only on
// the first call.
void registerTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    DagNode::registerNode(BenchField::id, BenchField::staticTypeName(), &BenchField::create);
    DagNode::registerNode(BenchRoot::id, BenchRoot::staticTypeName(), &BenchRoot::create);
}

// The node is created through the type registry, so registerTypes must run first. The node is then
// adopted by the parent and named, and its plugs exist only after init.
DagNode* makeField(DagNode* parent)
{
    DagNode* node = DagNode::createByTypeName(String("BenchField"));
    parent->adopt(node);
    DagNode::assignDefaultName(node);
    node->init();
    return node;
}

// x grows every iteration, so each set gives "p" a new value. The pull of "rlog" then has to
// compute again rather than return the last twist.
void BM_SetPointPullTwistByName(benchmark::State& state)
{
    registerTypes();
    BenchRoot root;
    DagNode* field = makeField(&root);
    double x = 0.0;
    for (auto _ : state) {
        x += 1e-3;
        field->setPnt3d("p", Pnt3d(x, 0.5, -0.25));
        benchmark::DoNotOptimize(field->getTwistLog("rlog"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetPointPullTwistByName);

// Finding plugs by name in a block as large as a vortex ring's (45 plugs): the names a ring's
// field reads, each a plain name.
void BM_LookUpPlainNames(benchmark::State& state)
{
    registerTypes();
    BenchRoot root;
    DagNode* field = makeField(&root);
    DataBlock* block = field->dataBlock();
    static const char* const more[] = {
        "f", "dt", "update", "displayTexture", "split", "minStrangle", "nbMotionHarmonics",
        "nbMotionSamples", "nbTextureSamples", "motionSamples", "textureSamples", "center",
        "centerPrev", "ex", "ey", "ez", "cx", "cy", "cz", "bbox", "spin", "dir", "g", "strength",
        "twist", "temperature", "thickness", "ttb", "ttl", "ttd", "t", "presence", "l", "m",
        "oldLength", "fakeHarmonic", "fakeStrength", "strangling", "paddle", "paddleAmount"};
    // The extra names go in as doubles beside the four plugs that init added, so the lookups
    // search a large block.
    for (const char* name : more) block->addDouble(0.0, -1.0, 1.0, name, false, false);
    static const char* const asked[] = {"p", "bbox", "textureSamples", "strength", "twist",
                                        "paddleAmount", "paddle", "thickness", "dir", "presence"};
    // Ten lookups per iteration, which is why the item count is the iterations times ten.
    for (auto _ : state)
        for (const char* name : asked) benchmark::DoNotOptimize(field->plug(name));
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_LookUpPlainNames);

// A chain of n nodes, each "out" feeding the next "in": one write dirties 2n plugs.
void BM_DirtyPropagation(benchmark::State& state)
{
    registerTypes();
    BenchRoot root;
    const int n = static_cast<int>(state.range(0));
    DagNode* first = makeField(&root);
    DagNode* last = first;
    // Only n - 1 connections are made for n nodes. Each one feeds a node's "out" into the next
    // node's "in".
    for (int i = 1; i < n; ++i) {
        DagNode* next = makeField(&root);
        DagNode::connect(last, String("out"), next, String("in"));
        last = next;
    }
    double v = 0.0;
    for (auto _ : state) {
        // The pull that cleans the chain is kept out of the timing. Without it, the next write
        // would find the chain already dirty.
        state.PauseTiming();
        last->getDouble("out");  // clean the whole chain again
        state.ResumeTiming();
        first->setDouble("in", v += 1.0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirtyPropagation)->Arg(10000);

// Each node gets a different point, so the written file carries distinct values. Nodes are linked
// out to in as in the dirty chain.
void buildScene(DagNode* root, int n)
{
    DagNode* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        DagNode* node = makeField(root);
        node->setPnt3d("p", Pnt3d(i, 0.5 * i, -i));
        if (previous)
            DagNode::connect(previous, String("out"), node, String("in"));
        previous = node;
    }
}

void BM_WriteScene(benchmark::State& state)
{
    registerTypes();
    BenchRoot root;
    root.setName(String("Root0"));
    buildScene(&root, static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        SceneFile::write(out, &root);
        // Each iteration writes the same scene, so the size from the last write serves as the
        // bytes of every iteration.
        bytes = out.str().size();
    }
    state.SetBytesProcessed(static_cast<long long>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteScene)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadScene(benchmark::State& state)
{
    registerTypes();
    BenchRoot root;
    root.setName(String("Root0"));
    buildScene(&root, static_cast<int>(state.range(0)));
    // The text is written once, outside the loop, so only parsing and loading are timed.
    std::ostringstream out;
    SceneFile::write(out, &root);
    const std::string text = out.str();
    for (auto _ : state) {
        std::istringstream in(text);
        // Every iteration loads into the same root. A failed load marks the benchmark skipped, but
        // the loop keeps going.
        if (!SceneFile::load(in, &root))
            state.SkipWithError("scene did not load");
    }
    state.SetBytesProcessed(static_cast<long long>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadScene)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
