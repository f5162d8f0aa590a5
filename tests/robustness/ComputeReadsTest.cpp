// What each compute reads. The cycle test that "connect", "parent" and the loader ask follows a
// node's declared dependencies: a plug that a compute reads without its type declaring so is a
// road for a cycle that the test does not see (a link from the computed plug back into what it
// reads). So a type declares every plug of its own node that its computes read, either as
// affecting the computed plug (DataBlock::affects) or as read without dirtying it
// (DataBlock::readsWithoutDirtying). What a compute writes of its own node besides the plug it
// computes is a road too (a link from the written plug into what the compute reads), so it is
// declared as well (DataBlock::computeWrites); only a frame step writes so, and only the state it
// carries on. Here a scene with nodes of every registered type, wired as the commands wire them,
// plays and draws with each switch of each node thrown once, while every read and every write
// inside every compute is recorded (Plug::observeReads).
#include "DefaultSceneTest.h"
#include "support/GLTestContext.h"
#include "support/ScratchPath.h"

#include "commands/Command.h"
#include "commands/MatrixFile.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/ErrorCapture.h"
#include "graph/Plug.h"
#include "graph/PlugBool.h"
#include "graph/TPlug.h"
#include "math/MatMNd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const Plug* topOf(const Plug* plug) {
    while (plug->parent() != nullptr) plug = plug->parent();
    return plug;
}

std::string nameOf(const Plug* plug) { return plug->name().c_str(); }
std::string typeOf(const DagNode* node) { return node != nullptr ? node->typeName().c_str() : "?"; }

// Records, for every compute, the plugs read while it runs (a nested compute's reads are its own).
class ReadRecorder : public Plug::ReadObserver {
public:
    ReadRecorder() { Plug::observeReads(this); }
    ~ReadRecorder() override { Plug::observeReads(nullptr); }
    ReadRecorder(const ReadRecorder&) = delete;
    ReadRecorder& operator=(const ReadRecorder&) = delete;

    void computeBegins(const Plug* plug) override {
        const Plug* top = topOf(plug);
        computing_.push_back(top);
        computed[typeOf(top->node())].insert(nameOf(top));
    }
    void computeEnds(const Plug*) override { computing_.pop_back(); }
    void plugRead(const Plug* plug) override {
        if (computing_.empty()) return;
        const Plug* computing = computing_.back();
        const Plug* read = topOf(plug);
        if (read == computing) return;
        // Reads of other nodes' plugs are those of inputs, or of nodes the compute looks up (its
        // children, the vortex set, a node named by a link): not dependencies within a node.
        if (read->node() == computing->node())
            ownReads[typeOf(computing->node())][nameOf(computing)].insert(nameOf(read));
    }

    void plugWritten(const Plug* plug) override {
        if (computing_.empty()) return;
        const Plug* computing = computing_.back();
        const Plug* written = topOf(plug);
        if (written != computing && written->node() == computing->node())
            ownWrites[typeOf(computing->node())][nameOf(computing)].insert(nameOf(written));
    }

    // By node type: each computed plug, and the plugs of its own node that its computes read.
    std::map<std::string, std::map<std::string, std::set<std::string>>> ownReads;
    // By node type: each computed plug, and the other plugs of its own node that its computes
    // write (a value stored, equal or not, or its dependents notified).
    std::map<std::string, std::map<std::string, std::set<std::string>>> ownWrites;
    // By node type: the plugs computed.
    std::map<std::string, std::set<std::string>> computed;

private:
    std::vector<const Plug*> computing_;
};

// Whether input reaches output along the declared dependencies of both kinds.
bool declaredReach(const Plug* input, const Plug* output) {
    std::vector<const Plug*> todo{input};
    std::set<const Plug*> seen{input};
    while (!todo.empty()) {
        const Plug* p = todo.back();
        todo.pop_back();
        for (const std::vector<Plug*>* list : {&p->affected(), &p->quietlyAffected()})
            for (const Plug* q : *list) {
                if (q == output) return true;
                if (seen.insert(q).second) todo.push_back(q);
            }
    }
    return false;
}

std::string dataFile(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

class ComputeReads : public DefaultSceneTest {
protected:
    void SetUp() override {
        drawing_ = GLTestContext::makeCurrent();
        DefaultSceneTest::SetUp();
    }

    static DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    static std::string pathOf(const DagNode* node) { return node != nullptr ? node->path().c_str() : ":None"; }
    static DagNode* childOfType(DagNode* node, const char* type) {
        for (DagNode* child : node->children())
            if (child->typeName() == type) return child;
        return nullptr;
    }

    // A node of every registered type, and the flow wired as the commands wire it: ring emitters
    // whose rings live a few frames (one free, one on a path), a checkpoint that hands rings on
    // to a second path, smoke emitters, an aim control, a patch and a constrained curve, a keyed
    // attribute, a deformer, and the data files of the meshes and the obstacle.
    void buildScene() {
        for (const auto& entry : DagNode::typeIdRegistry())
            if (!(entry.first == root_->typeName())) run(std::string("new -type ") + entry.first.c_str() + " -path :");
        DagNode* free = run("new -type CurrentGenerator -path :");
        DagNode* bound = run("new -type CurrentGenerator -path :");
        DagNode* first = run("new -type CurrentControl -path :VortexSet0");
        DagNode* second = run("new -type CurrentControl -path :VortexSet0");
        DagNode* gate = run("new -type RingCheckpoint -path :VortexSet0");
        for (DagNode* emitter : {free, bound}) {
            emitter->setInt("mod", 2);
            emitter->setDouble("ttb", 0.05);
            emitter->setDouble("ttl", 0.15);
            emitter->setDouble("ttd", 0.3);
            emitter->setInt("fakeHarmonic", 2);
            emitter->setDouble("fakeStrength", 0.1);
            emitter->setDouble("paddleAmount", 0.5);
            emitter->setBool("split", true);
            emitter->setDouble("buoyancy", 0.5);
        }
        run("bindvortexgenerator -obs1 " + pathOf(bound) + " -obs2 " + pathOf(childOfType(first, "Bezier3d")));
        run("passiton -checkpoint " + pathOf(gate) + " -controlCurve " + pathOf(childOfType(second, "Bezier3d")));
        run("controlgenerator -shape " + pathOf(free));
        DagNode* ring = run("new -type VortexRing -path :VortexSet0");
        ring->setVec3d("ex", Vec3d(1, 0, 0));
        ring->setVec3d("ey", Vec3d(0, 1, 0));
        ring->setVec3d("ez", Vec3d(0, 0, 1));
        ring->setPnt2dArrayAt("cx", 0, Pnt2d(0, 0.5));
        ring->setPnt2dArrayAt("cy", 0, Pnt2d(1.5707963267948966, 0.5));
        ring->setDouble("ttd", 1e9);

        std::vector<std::string> curves;
        for (int i = 0; i < 4; ++i) curves.push_back(pathOf(run("new -type Bezier3d -path :")));
        run("newcoonspatch -curve0 " + curves[0] + " -curve1 " + curves[1] + " -curve2 " + curves[2] + " -curve3 " +
            curves[3]);
        run("constraintcurves -curve1 " + curves[0] + " -curve2 " + curves[1]);
        run("newmesh -file " + dataFile("cigarette.obs"));
        run("deformer -shape " + pathOf(run("new -type Mesh -path :")));
        run("newcamera");
        DagNode* keyed = run("new -type Transform -path :");
        for (int f : {0, 10}) {
            run("set -path :Clock0.f -value " + std::to_string(f));
            run("set -path " + pathOf(keyed) + ".tx -value " + std::to_string(f));
            run("setkey -path " + pathOf(keyed) + ".tx");
        }
        run("set -path :Clock0.f -value 0");
        std::list<DagNode*> locators;
        root_->findDescendantsByType("Locator", locators);
        // The manipulator takes the transform above it as its target.
        if (!locators.empty()) run("select -path " + pathOf(locators.front()));

        std::list<DagNode*> nodes;
        root_->collectTree(1 << 20, nodes);
        for (DagNode* node : nodes) {
            const std::string type = typeOf(node);
            if (type == "Mesh") {
                node->setString("meshFile", dataFile("cigarette.obs").c_str());
                node->setString("texFile", dataFile("cigaretteTexMedium.jpg").c_str());
            } else if (type == "Obstacle") {
                // Its matrix is computed here as well as read: a coarse one, quick to compute,
                // which the file read then holds, so that the step solves the boundary with it.
                node->setString("meshfile", dataFile("obstacle.obs").c_str());
                node->setInt("centerResolution", 1);
                node->setInt("sampleResolution", 2);
                const std::string matrix = scratch::path("coarse.mat");
                std::ofstream(matrix, std::ios::binary)
                    << MatrixFile::encode(*static_cast<const MatMNd*>(node->plug("v2vComputed")->data()));
                node->setString("matrixfile", matrix.c_str());
            } else if (type == "Plane") {
                node->setString("texFilename", dataFile("plane.jpg").c_str());
            } else if (type == "ImageLayer") {
                node->setString("matteFg", dataFile("checkerboard.jpg").c_str());
            } else if (type == "Sky") {
                node->setString("matteBg", dataFile("checkerboard.jpg").c_str());
            } else if (type == "Noise" || type == "SmokeGenerator" || type == "SmokeGPUGenerator") {
                if (node->plug("mod") != nullptr) node->setInt("mod", 2);
            }
        }
    }

    // Frames from..to: each stepped with a drag of the manipulator by another handle, every plug
    // of every node read, and drawn in each mode.
    void play(int from, int to) {
        static const int handles[] = {4, 1, 2, 3, 11, 12, 13, 14, 21, 22, 23, 24};
        DagNode* clock = DagNode::findNodeByPath(":Clock0");
        DagNode* gizmo = DagNode::findNodeByPath(":Gizmo0");
        for (int f = from; f <= to; ++f) {
            clock->setInt("f", f);
            gizmo->setInt("axis", handles[f % 12]);
            gizmo->setPnt3d("p1", Pnt3d(0.01 * f, 0.02, 0.0));
            root_->update("update");
            std::list<DagNode*> nodes;
            root_->collectTree(1 << 20, nodes);
            for (DagNode* node : nodes)
                for (Plug* plug : std::vector<Plug*>(node->dataBlock()->plugs())) plug->evaluate();
            if (!drawing_) continue;
            for (int mode = 0; mode <= 2; ++mode) {
                GLTestContext::resetMatrices();
                root_->setInt("renderIn", mode);
                root_->setSignal("renderIn");
                const auto draw = [this] { root_->update("renderOut"); };
                if (mode == 1)
                    GLTestContext::pickHits(draw);
                else
                    draw();
            }
        }
    }

    // Every switch of every node without an input, thrown for a frame and thrown back.
    void throwEverySwitch(int frame) {
        std::list<DagNode*> nodes;
        root_->collectTree(1 << 20, nodes);
        std::vector<Plug*> switches;
        for (DagNode* node : nodes)
            for (Plug* plug : node->dataBlock()->plugs())
                if (plug->typeId() == PlugBool::id && plug->input() == nullptr) switches.push_back(plug);
        for (Plug* plug : switches) plug->setBool(!plug->getBool());
        play(frame, frame);
        for (Plug* plug : switches) plug->setBool(!plug->getBool());
    }

    bool drawing_ = false;
};

TEST_F(ComputeReads, EveryPlugAComputeReadsOfItsOwnNodeIsDeclared) {
    if (!drawing_) GTEST_SKIP() << "no OpenGL display: the drawing computes cannot run";
    ReadRecorder recorder;
    {
        ErrorCapture quiet;  // missing images, replaced render links: not what is looked at here
        buildScene();
        play(0, 16);
        throwEverySwitch(17);
        play(18, 20);
    }
    // Each type's dependencies, read off a node of the type in the scene.
    std::map<std::string, DagNode*> sample;
    std::list<DagNode*> nodes;
    root_->collectTree(1 << 20, nodes);
    for (DagNode* node : nodes) sample.emplace(typeOf(node), node);
    ASSERT_EQ(sample.size(), DagNode::typeIdRegistry().size());

    std::set<std::string> undeclared;
    for (const auto& type : recorder.ownReads) {
        DagNode* node = sample[type.first];
        for (const auto& computed : type.second)
            for (const std::string& read : computed.second) {
                const Plug* input = node->plug(read.c_str());
                const Plug* output = node->plug(computed.first.c_str());
                if (input == nullptr || output == nullptr || !declaredReach(input, output))
                    undeclared.insert(type.first + "." + computed.first + " reads " + read);
            }
    }
    EXPECT_EQ(undeclared, std::set<std::string>())
        << "what these computes read is declared neither as affecting them nor as read without dirtying them";

    // The scene reaches every compute that a type declares: each plug that a declared dependency
    // leads to was computed.
    std::set<std::string> neverComputed;
    for (const auto& type : sample)
        for (const Plug* plug : type.second->dataBlock()->plugs())
            for (const std::vector<Plug*>* list : {&plug->affected(), &plug->quietlyAffected()})
                for (const Plug* output : *list)
                    if (recorder.computed[type.first].count(nameOf(output)) == 0)
                        neverComputed.insert(type.first + "." + nameOf(output));
    EXPECT_EQ(neverComputed, std::set<std::string>()) << "the scene never computed these";

    // What a compute writes besides the plug it computes is declared, so that the cycle test
    // knows it as well as what it reads.
    std::set<std::string> undeclaredWrites;
    for (const auto& type : recorder.ownWrites) {
        DagNode* node = sample[type.first];
        for (const auto& computed : type.second)
            for (const std::string& written : computed.second) {
                const Plug* output = node->plug(computed.first.c_str());
                const Plug* target = node->plug(written.c_str());
                if (output == nullptr || target == nullptr ||
                    std::find(output->written().begin(), output->written().end(), target) == output->written().end())
                    undeclaredWrites.insert(type.first + "." + computed.first + " writes " + written);
            }
    }
    EXPECT_EQ(undeclaredWrites, std::set<std::string>()) << "these computes write plugs they do not declare";

    // Only a node's frame step (pulled once a frame, when the clock moves) writes anything
    // besides its own plug: the state it carries on. Any other compute writes only what it is
    // asked for, so reading a plug never changes what another plug reads. And the scene reaches
    // every write a type declares.
    std::set<std::string> writesBesidesItsOwn;
    std::set<std::string> neverWritten;
    for (const auto& type : sample) {
        for (const Plug* plug : type.second->dataBlock()->plugs())
            for (const Plug* written : plug->written()) {
                const std::string pair = type.first + "." + nameOf(plug) + " writes " + nameOf(written);
                if (nameOf(plug) != "update") writesBesidesItsOwn.insert(pair);
                if (recorder.ownWrites[type.first][nameOf(plug)].count(nameOf(written)) == 0) neverWritten.insert(pair);
            }
    }
    for (const auto& type : recorder.ownWrites)
        for (const auto& computed : type.second)
            for (const std::string& written : computed.second)
                if (computed.first != "update") writesBesidesItsOwn.insert(type.first + "." + computed.first + " writes " + written);
    EXPECT_EQ(writesBesidesItsOwn, std::set<std::string>()) << "these computes write more than they are asked for";
    EXPECT_EQ(neverWritten, std::set<std::string>()) << "the scene never made these writes";
}

}  // namespace
