// The links that a frame step or a save must not write through, by single components and where
// a step leaves a linked plug to its link: a step writes its state and a save its records
// whatever their inputs, into the storage that a link shares with its source.
#include "SmokeSceneFixture.h"

#include "graph/Plug.h"
#include "graph/SceneFile.h"
#include "scene/NScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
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

// What the test over every node type leaves out: links of single components, a link the path
// control leaves to its user, and a ring handed on by a checkpoint. Each link is given as a line
// would give it, into the scene the row makes first, with what is done then and what must hold
// after it besides the source's value: the link is refused with one "Error: " line (or, where the
// writer leaves a linked plug alone, taken without a line), and the source holds what it held.
// Play steps the frames from 1 on as the playback bar does.
TEST_F(LinkedSourceTest, AStepOrASaveLeavesTheSourceOfALinkAsItWas) {
    const std::string control = ":VortexSet0:Transform3:CurrentControl0";
    const std::string steered = control + ":VortexRing2";
    enum class Action { Play, SaveAndLoad };
    struct Row {
        std::string source;
        std::string destination;
        Action action;
        std::function<void()> holds;
        // What the scene gains before the link, and the last frame played.
        std::function<void()> scene = [] {};
        int lastFrame = 3;
        bool refused = true;
    };
    std::string savedText;
    std::string loadOutput;
    const std::vector<Row> rows = {
        {transform + ".tx", obstacle + ".svorticesWorld.5.x", Action::Play,
         [&] {
             // A component linked reads its source.
             Plug* element = DagNode::findPlugByPath(String((obstacle + ".svorticesWorld.5.x").c_str()));
             if (element != nullptr && element->input() != nullptr) {
                 EXPECT_EQ(element->getDouble(), 7.0);
             }
         }},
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
         [&] { ringPaths(false); }, 3, false},
        // A checkpoint hands the ring it catches on with its render mode, unless the user linked
        // that elsewhere: the link holds.
        {":Clock1.sf", steered + ".renderIn", Action::Play,
         [&] {
             std::list<DagNode*> rings;
             root->findDescendantsByType("VortexRing", rings);
             DagNode* caught = nullptr;
             for (DagNode* ring : rings)
                 if (ring->name() == "VortexRing2") caught = ring;
             ASSERT_NE(caught, nullptr);
             EXPECT_NE(caught->parent()->path(), String(control.c_str())) << "the ring was caught and handed on";
             EXPECT_EQ(caught->plug("renderIn")->input(), DagNode::findPlugByPath(":Clock1.sf"));
         },
         [&] {
             ringPaths(true);
             secondClock();
         },
         24, false},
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
            // Taken, in place of the link the scene's building made, if any.
            EXPECT_TRUE(lastErrors.empty() || lastErrors.rfind("Warning: input of ", 0) == 0) << lastErrors;
        }
        if (row.action == Action::Play) {
            for (int f = 1; f <= row.lastFrame; ++f) NScene::stepToFrame(f);
        } else {
            std::ostringstream out;
            SceneFile::write(out, root);
            savedText = out.str();
        }
        EXPECT_EQ(valueOf(row.source), before);
        if (row.action == Action::SaveAndLoad) {
            std::istringstream in(savedText);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(SceneFile::load(in, root));
            loadOutput = testing::internal::GetCapturedStdout();
        }
        row.holds();
    }
}

// Another clock is an ordinary node: linked to the scene's clock, it follows the playback, in a
// scene file too, and the playback writes nothing of it.
TEST_F(LinkedSourceTest, ASecondClockLinkedToTheFirstFollowsThePlayback) {
    secondClock();
    run("connect -src :Clock0.f -dst :Clock1.f");
    EXPECT_EQ(lastErrors, "");
    std::ostringstream out;
    SceneFile::write(out, root);
    std::istringstream in(out.str());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SceneFile::load(in, root));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Plug* second = DagNode::findPlugByPath(":Clock1.f");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->input(), DagNode::findPlugByPath(":Clock0.f"));
    for (int f = 1; f <= 3; ++f) NScene::stepToFrame(f);
    EXPECT_EQ(node(":Clock1")->getInt("f"), 3);
    EXPECT_EQ(node(":Clock1")->getInt("ef"), 100);
    EXPECT_EQ(node(":Clock1")->getInt("sf"), -1);
    EXPECT_EQ(node(transform.c_str())->getDouble("tx"), 7.0);
}

}  // namespace
