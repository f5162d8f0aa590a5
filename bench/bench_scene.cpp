// Scene files of many transforms: a chain of N sibling transforms, each "matChild" feeding the
// next one's "matParent", loaded into the default scene's root as the "load" command loads it;
// once as saved, and once with a hand-added link from the second transform's "matChild" back
// into the first one's "matParent", which closes a cycle and is dropped by the load. And a chain
// linked through one element of each matrix, loaded and read at its tail.

#include "../tests/support/TransformChain.h"

#include "commands/CommandRegistration.h"
#include "graph/DagNode.h"
#include "graph/ErrorCapture.h"
#include "graph/SceneFile.h"
#include "math/Mat4d.h"
#include "scene/NScene.h"
#include "scene/SceneRegistration.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

void registerOnce()
{
    if (DagNode::typeIdRegistry().count(String("Transform")) != 0) return;
    CommandRegistration::registerAll();
    SceneRegistration::registerAll();
}

// The default scene (without the node types of the later subsystems, which this program does
// not register) and the chain; returns the saved text.
std::string chainFile(DagNode*& root, int n, bool cycleLink)
{
    ErrorCapture quiet;
    root = NScene::create();
    root->init();
    DagNode::assignDefaultName(root);
    return transformchain::saved(root, n, cycleLink);
}

void BM_LoadTransformChain(benchmark::State& state)
{
    registerOnce();
    DagNode* root = nullptr;
    const std::string text = chainFile(root, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        ErrorCapture quiet;
        std::istringstream in(text);
        if (!SceneFile::load(in, root)) state.SkipWithError("scene did not load");
    }
    state.SetLabel(state.range(1) != 0 ? "with the cycle link" : "as saved");
    state.SetItemsProcessed(state.range(0) * state.iterations());
    delete root;
    DagNode::root() = nullptr;
    DagNode::counterRegistry().clear();
}
BENCHMARK(BM_LoadTransformChain)
    ->ArgsProduct({{2500, 5000, 10000}, {0, 1}})
    ->ArgNames({"transforms", "cycle"})
    ->Unit(benchmark::kMillisecond);

// The same chain linked through one element of each matrix (the x of the translation), loaded
// and then read at its tail, which pulls every transform of the chain once.
void BM_LoadAndReadElementChain(benchmark::State& state)
{
    registerOnce();
    const int n = static_cast<int>(state.range(0));
    DagNode* root = nullptr;
    std::string text;
    {
        ErrorCapture quiet;
        root = NScene::create();
        root->init();
        DagNode::assignDefaultName(root);
        text = transformchain::savedThroughElements(root, n);
    }
    const String tail((":Transform" + std::to_string(n)).c_str());
    for (auto _ : state) {
        ErrorCapture quiet;
        std::istringstream in(text);
        if (!SceneFile::load(in, root)) state.SkipWithError("scene did not load");
        DagNode* last = DagNode::findNodeByPath(tail);
        if (last == nullptr || last->getMat4d("matChild")[12] != n) state.SkipWithError("the tail is not at x n");
    }
    state.SetItemsProcessed(state.range(0) * state.iterations());
    delete root;
    DagNode::root() = nullptr;
    DagNode::counterRegistry().clear();
}
BENCHMARK(BM_LoadAndReadElementChain)->Arg(5000)->Arg(20000)->ArgName("transforms")->Unit(benchmark::kMillisecond);

}  // namespace
