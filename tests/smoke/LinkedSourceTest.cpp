// The links that a frame step or a save must not write through: a step writes its state and a
// save its records whatever their inputs, into the storage that a link shares with its source.
#include "SmokeSceneFixture.h"

#include "graph/Plug.h"
#include "graph/SceneFile.h"
#include "scene/NScene.h"
#include "smoke/SmokeParticleSystem.h"
#include "support/SceneText.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string dataFile(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

// The value text of the plug (brought up to date first) that holds path: the top-level plug of
// an element.
std::string valueOf(const std::string& path) {
    Plug* plug = DagNode::findPlugByPath(String(path.c_str()));
    if (plug == nullptr) return "(no plug " + path + ")";
    plug = plug->topPlug();
    plug->evaluate();
    std::ostringstream out;
    plug->writeValue(out);
    return out.str();
}

// The three lists of plug's record in a scene file, with input as its input and, besides the
// outputs it has, extra (when not null).
std::string linkLists(const Plug* plug, const Plug* input, const Plug* extra) {
    std::string outputs;
    for (const Plug* out : plug->outputs()) outputs += (outputs.empty() ? "" : ",") + scenetext::id(out);
    if (extra != nullptr) outputs += (outputs.empty() ? "" : ",") + scenetext::id(extra);
    return "[" + (input != nullptr ? scenetext::id(input) : "0") + "][0][" + (outputs.empty() ? "0" : outputs) + "]";
}

// Writes into a saved scene's text a link between two plugs of the scene it was saved from.
bool storeLink(std::string& text, const std::string& source, const std::string& destination) {
    const Plug* from = DagNode::findPlugByPath(String(source.c_str()));
    const Plug* to = DagNode::findPlugByPath(String(destination.c_str()));
    return from != nullptr && to != nullptr && scenetext::relink(text, to, linkLists(to, from, nullptr))
           && scenetext::relink(text, from, linkLists(from, from->input(), to));
}

class LinkedSourceTest : public SmokeSceneTest {
protected:
    void SetUp() override {
        SmokeSceneTest::SetUp();
        DagNode* t = run("new -type Transform -path :");
        ASSERT_NE(t, nullptr);
        transform = t->path().c_str();
        t->setDouble("tx", 7.0);
        t->setDouble("ty", 5.0);
        DagNode* o = run("new -type Obstacle -path :");
        ASSERT_NE(o, nullptr);
        o->setString("meshfile", dataFile("obstacle.obs").c_str());
        o->setString("matrixfile", dataFile("obstacle1.0_4x6.mat").c_str());
        obstacle = o->path().c_str();
        for (const char* name : {"VortexRing0", "VortexRing1"}) {
            ASSERT_NE(ring(Pnt3d(0, 3, 0), 1.0, Vec3d(0, 1, 0)), nullptr) << name;
        }
        stepTo(0);
        for (int k = 0; k < 24; ++k) {
            list().push_back(particle(Pnt3d(0.1 * k, 4, 0), 0.1, 0.001 + 0.0001 * k));
            gpuList().push_back(particle(Pnt3d(0.1 * k, 5, 0), 0.1, 0.002 + 0.0001 * k));
        }
    }

    // A ring path control, ":VortexSet0:Transform3:CurrentControl0" (its curve "Bezier3d0"),
    // that a ring emitter feeds; with a catch, a second control too, and a checkpoint at z 1.5
    // that hands the rings it catches on to it. Then the first frame, which emits a ring
    // ("VortexRing2") on the first control's path.
    void ringPaths(bool withCatch) {
        DagNode* control = run("new -type CurrentControl -path :VortexSet0");
        DagNode* next = withCatch ? run("new -type CurrentControl -path :VortexSet0") : nullptr;
        DagNode* emitter = run("new -type CurrentGenerator -path :");
        ASSERT_TRUE(control && emitter && (next || !withCatch));
        run("bindvortexgenerator -obs1 " + pathOf(emitter) + " -obs2 " + pathOf(control) + ":Bezier3d0");
        if (withCatch) {
            DagNode* gate = run("new -type RingCheckpoint -path :VortexSet0");
            ASSERT_NE(gate, nullptr);
            gate->parent()->setDouble("tz", 1.5);
            run("passiton -checkpoint " + pathOf(gate) + " -controlCurve " + pathOf(next) + ":Bezier3d1");
        }
        NScene::stepToFrame(0);
    }
    // A second clock, ":Clock1", whose animation starts at frame -1.
    void secondClock() {
        ASSERT_NE(run("new -type Clock -path :"), nullptr);
        run("set -path :Clock1.sf -value -1");
    }
    static std::string pathOf(const DagNode* node) { return node->path().c_str(); }

    std::string transform;
    std::string obstacle;
};

// Each link is given as a line would give it, into the scene the row makes first, with what is
// done then and what must hold after it besides the source's value: the link is refused with
// one "Error: " line (or, where the writer leaves a linked plug alone, taken without a line),
// and the source holds what it held (a record that the save fills aside). Play steps the frames
// from 1 on as the playback bar does.
TEST_F(LinkedSourceTest, AStepOrASaveLeavesTheSourceOfALinkAsItWas) {
    const std::string ring0 = ":VortexSet0:VortexRing0";
    const std::string ring1 = ":VortexSet0:VortexRing1";
    const std::string control = ":VortexSet0:Transform3:CurrentControl0";
    const std::string steered = control + ":VortexRing2";
    enum class Action { Play, Save, SaveAndLoad };
    struct Row {
        std::string source;
        std::string destination;
        Action action;
        std::function<void()> holds;
        // Whether the source must hold what it held: not a record that the save itself fills.
        bool sourceKept = true;
        // What the scene gains before the link, and the last frame played.
        std::function<void()> scene = [] {};
        int lastFrame = 3;
        bool refused = true;
    };
    auto noMore = [] {};
    std::string savedText;
    std::string loadOutput;
    const std::vector<Row> rows = {
        {transform + ".tx", ring0 + ".oldLength", Action::Play, noMore},
        {transform + ".t", ring0 + ".centerPrev", Action::Play, noMore},
        {obstacle + ".bbox", ring0 + ".bbox", Action::Play, noMore},
        {obstacle + ".ccenters", ring0 + ".textureSamples", Action::Play, noMore},
        {ring0 + ".ttd", ring1 + ".oldLength", Action::Play,
         [&] { EXPECT_NE(node(ring0.c_str()), nullptr) << "ring 0 lives"; }},
        {transform + ".tx", obstacle + ".svorticesWorld.5.x", Action::Play,
         [&] {
             // A component linked reads its source.
             Plug* element = DagNode::findPlugByPath(String((obstacle + ".svorticesWorld.5.x").c_str()));
             if (element != nullptr && element->input() != nullptr) {
                 EXPECT_EQ(element->getDouble(), 7.0);
             }
         }},
        {obstacle + ".cnormalsWorld", obstacle + ".svorticesWorld", Action::Play,
         [&] {
             const std::vector<Vec3d>& normals = node(obstacle.c_str())->getVec3dArray("cnormalsWorld");
             ASSERT_FALSE(normals.empty());
             EXPECT_NEAR(normals.front().length(), 1.0, 1e-9);
         }},
        // What the path control keeps in the ring it steers, what a checkpoint keeps in the
        // ring it catches, and the frame and the measured rate that the playback writes.
        {transform + ".tx", steered + ".l", Action::Play, noMore, true, [&] { ringPaths(false); }},
        {":Clock1.sf", steered + ".m", Action::Play, noMore, true,
         [&] {
             ringPaths(true);
             secondClock();
         },
         24},
        {":Clock1.sf", ":Clock0.f", Action::Play, noMore, true, [&] { secondClock(); }},
        {transform + ".ty", ":Clock0.efps", Action::Play, noMore},
        // The path's own query by arc length is the user's to link: the control leaves it.
        {transform + ".tx", control + ":Bezier3d0.l", Action::Play,
         [&] {
             Plug* l = DagNode::findPlugByPath(String((control + ":Bezier3d0.l").c_str()));
             ASSERT_NE(l, nullptr);
             EXPECT_NE(l->input(), nullptr);
             EXPECT_EQ(l->getDouble(), 7.0);
             // The ring rides the path as it does without the link.
             DagNode* ring = node(steered.c_str());
             ASSERT_NE(ring, nullptr);
             const Pnt3d centre = ring->getPnt3d("center");
             const double along = ring->getDouble("l");
             TearDown();
             SetUp();
             ringPaths(false);
             for (int f = 1; f <= 3; ++f) NScene::stepToFrame(f);
             ring = node(steered.c_str());
             ASSERT_NE(ring, nullptr);
             EXPECT_EQ(ring->getPnt3d("center"), centre);
             EXPECT_EQ(ring->getDouble("l"), along);
             EXPECT_GT(along, 0.0);
         },
         true, [&] { ringPaths(false); }, 3, false},
        {obstacle + ".cnormals", ":SmokeParticles0.spVelocity", Action::Save, noMore},
        {":SmokeGPUParticles0.spMass", ":SmokeParticles0.spMass", Action::Save,
         [&] {
             // The file holds each list's masses.
             std::istringstream in(savedText);
             ASSERT_TRUE(SceneFile::load(in, root));
             for (const char* path : {":SmokeParticles0", ":SmokeGPUParticles0"}) {
                 auto* system = dynamic_cast<SmokeParticleSystem*>(node(path));
                 ASSERT_TRUE(system && system->particles()) << path;
                 const SmokeParticleList& read = *system->particles();
                 ASSERT_EQ(read.size(), 24u) << path;
                 const double first = path == std::string(":SmokeParticles0") ? 0.001 : 0.002;
                 for (std::size_t k = 0; k < read.size(); ++k) EXPECT_DOUBLE_EQ(read[k].mass, first + 0.0001 * k) << path;
             }
         },
         false},
        // A link of a component of a plug that scene files do not store would not come back.
        {obstacle + ".ccentersWorld.3.x", transform + ".tz", Action::SaveAndLoad,
         [&] {
             Plug* tz = DagNode::findPlugByPath(String((transform + ".tz").c_str()));
             ASSERT_NE(tz, nullptr);
             EXPECT_EQ(tz->input(), nullptr);
             EXPECT_EQ(loadOutput, "");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source + " -> " + row.destination);
        TearDown();
        SetUp();
        row.scene();
        const std::string before = valueOf(row.source);
        run("connect -src " + row.source + " -dst " + row.destination);
        if (row.refused) {
            EXPECT_EQ(lastErrors.rfind("Error: cannot connect ", 0), 0u) << lastErrors;
            EXPECT_EQ(lastErrors.find('\n'), lastErrors.size() - 1) << lastErrors;
        } else {
            EXPECT_EQ(lastErrors, "");
        }
        if (row.action == Action::Play) {
            for (int f = 1; f <= row.lastFrame; ++f) NScene::stepToFrame(f);
        } else {
            std::ostringstream out;
            SceneFile::write(out, root);
            savedText = out.str();
        }
        if (row.sourceKept) {
            EXPECT_EQ(valueOf(row.source), before);
        }
        if (row.action == Action::SaveAndLoad) {
            std::istringstream in(savedText);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(SceneFile::load(in, root));
            loadOutput = testing::internal::GetCapturedStdout();
        }
        row.holds();
    }
}

// The same links in a scene file are dropped as it loads, each with the loader's line; a second
// clock's frame, which nothing but a link writes, keeps the link a line gave it.
TEST_F(LinkedSourceTest, AStoredLinkIntoWhatAnotherStepOrThePlaybackWritesIsDropped) {
    ringPaths(false);
    secondClock();
    run("connect -src :Clock0.f -dst :Clock1.f");
    EXPECT_EQ(lastErrors, "");
    const std::string steered = ":VortexSet0:Transform3:CurrentControl0:VortexRing2";
    struct Link {
        std::string source;
        std::string destination;
        std::string why;
    };
    const Link links[] = {
        {":Clock1.ef", ":Clock0.f", "is written by the playback"},
        {transform + ".ty", ":Clock0.efps", "is written by the playback"},
        {transform + ".tx", steered + ".l", "is written by other nodes' steps"},
        {":Clock1.sf", steered + ".m", "is written by other nodes' steps"},
    };
    std::ostringstream out;
    SceneFile::write(out, root);
    std::string text = out.str();
    std::string expected;
    for (const Link& link : links) {
        ASSERT_TRUE(storeLink(text, link.source, link.destination)) << link.destination;
        expected += "Error: input of " + link.destination + " dropped: " + link.destination + " " + link.why + ".\n";
    }
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SceneFile::load(in, root));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    for (const Link& link : links)
        EXPECT_EQ(DagNode::findPlugByPath(String(link.destination.c_str()))->input(), nullptr) << link.destination;
    const Plug* second = DagNode::findPlugByPath(":Clock1.f");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->input(), DagNode::findPlugByPath(":Clock0.f"));

    // Played, the scene leaves the sources as they were, and the second clock follows.
    for (int f = 1; f <= 3; ++f) NScene::stepToFrame(f);
    EXPECT_EQ(node(":Clock1")->getInt("f"), 3);
    EXPECT_EQ(node(":Clock1")->getInt("ef"), 100);
    EXPECT_EQ(node(":Clock1")->getInt("sf"), -1);
    EXPECT_EQ(node(transform.c_str())->getDouble("tx"), 7.0);
}

}  // namespace
