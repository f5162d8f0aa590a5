#include "RingSceneFixture.h"

#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugNodeList.h"
#include "graph/SceneFile.h"

#include <list>
#include <sstream>
#include <string>

namespace {

// Two ring path controls A and B under the vortex set, an emitter, a checkpoint and a curve
// that is nobody's path.
class FlowWiringCommandsTest : public RingSceneTest {
protected:
    void SetUp() override {
        RingSceneTest::SetUp();
        controlA = newControl();
        controlB = newControl();
        emitter = run("new -type CurrentGenerator -path :");
        checkpoint = run("new -type RingCheckpoint -path :VortexSet0");
        DagNode* frame = run("new -type Transform -path :");
        ASSERT_TRUE(controlA && controlB && emitter && checkpoint && frame);
        loose = run("new -type Bezier3d -path " + pathOf(frame));
        ASSERT_NE(loose, nullptr);
        curveA = curveOf(controlA);
        curveB = curveOf(controlB);
    }
    // Runs the line; answers what it wrote to the error stream.
    std::string errorsOf(const std::string& line) {
        ::testing::internal::CaptureStderr();
        run(line);
        return ::testing::internal::GetCapturedStderr();
    }
    void select(const DagNode* first, const DagNode* second = nullptr) {
        run("select -path " + pathOf(first));
        if (second != nullptr) run("select -multiple -path " + pathOf(second));
    }
    std::string sceneText() {
        std::ostringstream out;
        SceneFile::write(out, root);
        return out.str();
    }
    std::list<DagNode*> sweepers() {
        std::list<DagNode*> found;
        root->findDescendantsByType("SwirlingSweeper", found);
        return found;
    }
    static int count(DagNode* below, const char* type) {
        std::list<DagNode*> found;
        below->findDescendantsByType(type, found);
        return static_cast<int>(found.size());
    }

    DagNode *controlA = nullptr, *controlB = nullptr, *curveA = nullptr, *curveB = nullptr;
    DagNode *emitter = nullptr, *checkpoint = nullptr, *loose = nullptr;
};

// Lines naming the wrong nodes, or none when nothing is selected, say so and change nothing.
TEST_F(FlowWiringCommandsTest, WrongOrMissingNodesAreRefusedWithTheirMessage) {
    const std::string a = pathOf(curveA), b = pathOf(curveB), free = pathOf(loose);
    const std::string gen = pathOf(emitter), gate = pathOf(checkpoint), ctl = pathOf(controlA);
    const std::string wrong = "Error: wrong type parameter.\n";
    const std::string missing = "Error: Parameter \"";
    const struct {
        std::string line;
        std::string errors;
    } cases[] = {
        {"attachcontrol -control1 " + a + " -control2 " + free, wrong},
        {"attachcontrol -control1 " + free + " -control2 " + b, wrong},
        {"attachcontrol -control1 " + ctl + " -control2 " + b, wrong},  // a control, not its path
        {"attachcontrol -control1 :Nothing0 -control2 " + b, wrong},
        {"attachcontrol", missing + "control1\" needs to be specified\nUsage: attachcontrol -control1 "
                                    "<string> -control2 <string> \n"},
        {"controlgenerator -shape " + gate, "Error: please specify a CurrentGenerator.\n"},
        {"controlgenerator -shape :Nothing0", "Error: please specify a CurrentGenerator.\n"},
        {"controlgenerator", missing + "shape\" needs to be specified\nUsage: controlgenerator -shape <string> \n"},
        {"bindvortexgenerator -obs1 " + a + " -obs2 " + b, wrong},
        {"bindvortexgenerator -obs1 " + gen + " -obs2 " + free, wrong},
        {"bindvortexgenerator -obs1 " + gen + " -obs2 " + ctl, wrong},
        {"bindvortexgenerator", missing + "obs1\" needs to be specified\nUsage: bindvortexgenerator -obs1 "
                                          "<string> -obs2 <string> \n"},
        {"passiton -checkpoint " + gen + " -controlCurve " + a, wrong},
        {"passiton -checkpoint " + gate + " -controlCurve " + free, wrong},
        {"passiton", missing + "checkpoint\" needs to be specified\nUsage: passiton -checkpoint <string> "
                                "-controlCurve <string> \n"},
        {"deformer", missing + "shape\" needs to be specified\nUsage: deformer -shape <string> \n"},
        {"deformer -shape :Nothing0", ""},
    };
    const std::string before = sceneText();
    for (const auto& c : cases) {
        EXPECT_EQ(errorsOf(c.line), c.errors) << c.line;
        EXPECT_EQ(sceneText(), before) << c.line;
    }
}

// Selecting the path of A first and that of B second chains A to B.
TEST_F(FlowWiringCommandsTest, AttachControlChainsTheFirstSelectedPathToTheSecond) {
    select(curveA, curveB);
    EXPECT_EQ(errorsOf("attachcontrol"), "");
    EXPECT_EQ(controlB->plug("prev")->inputNode(), controlA);
    EXPECT_EQ(curveB->plug("front")->input(), curveA->plug("back"));
    EXPECT_EQ(curveB->plug("following")->input(), curveA->plug("extrapolate"));
    EXPECT_EQ(controlA->plug("prev")->input(), nullptr);
    // The second path now starts where the first ends and leaves it in the same direction.
    controlA->parent()->setDouble("tx", 3.0);
    const Pnt3d front = curveB->getPnt3d("front"), back = curveA->getPnt3d("back");
    EXPECT_NEAR((front - back).length(), 0.0, 1e-12);
}

TEST_F(FlowWiringCommandsTest, ControlGeneratorMakesTheEmitterSwayAndTheLastControlDrivesIt) {
    select(emitter);
    EXPECT_EQ(errorsOf("controlgenerator"), "");
    DagNode* first = node(":Control0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(emitter->plug("dst")->inputNode(), first);
    EXPECT_EQ(first->plug("src")->inputNode(), emitter);
    EXPECT_EQ(first->plug("f")->inputNode(), node(":Clock0"));
    EXPECT_EQ(first->plug("dt")->inputNode(), node(":Clock0"));
    const Pnt3d aim0 = emitter->getPnt3d("dst");
    node(":Clock0")->setInt("f", 7);
    EXPECT_GT((emitter->getPnt3d("dst") - aim0).length(), 1e-3);

    const std::string again = errorsOf("controlgenerator -shape " + pathOf(emitter));
    EXPECT_EQ(again.rfind("Warning: input of " + pathOf(emitter) + ".dst was replaced.", 0), 0u) << again;
    EXPECT_EQ(emitter->plug("dst")->inputNode(), node(":Control1"));
}

TEST_F(FlowWiringCommandsTest, BindVortexGeneratorHandsTheEmittersRingsToThePath) {
    DagNode* transform = emitter->parent();
    select(emitter, curveA);
    // "parent" relinks the transform's render mode from the control, with the graph's warning.
    EXPECT_EQ(errorsOf("bindvortexgenerator").find("Error"), std::string::npos);
    EXPECT_EQ(transform->parent(), controlA);
    EXPECT_EQ(emitter->parent(), transform);
    EXPECT_EQ(transform->plug("renderIn")->inputNode(), controlA);
    stepTo(0);
    node(":Clock0")->setInt("f", 12);
    emitter->update("update");
    ASSERT_EQ(ringsBelow(root).size(), 1u);
    EXPECT_EQ(ringsBelow(root).front()->parent(), controlA);
}

TEST_F(FlowWiringCommandsTest, PassItOnStartsThePathAtTheCheckpointAndHandsItsCatchesOn) {
    checkpoint->parent()->setDouble("tx", 4.0);
    EXPECT_EQ(errorsOf("passiton -checkpoint " + pathOf(checkpoint) + " -controlCurve " + pathOf(curveB)), "");
    EXPECT_EQ(checkpoint->plug("passItOn")->inputNode(), controlB);
    EXPECT_EQ(curveB->plug("front")->input(), checkpoint->plug("center"));
    EXPECT_NEAR(curveB->getPnt3d("front").x, 4.0, 1e-12);

    DagNode* ring = ringAt(node(":VortexSet0"), Pnt3d(4, 0, 0));
    stepTo(1);
    EXPECT_EQ(ring->parent(), controlB);
    EXPECT_EQ(ring->getInt("m"), checkpoint->index());
}

// The wiring is made of plain links and places in the tree: a saved scene emits and steers
// again once loaded.
TEST_F(FlowWiringCommandsTest, ABoundEmitterAndItsPathComeBackFromASceneFile) {
    Plug::registerType(PlugBBox3d::staticTypeName(), PlugBBox3d::create);
    Plug::registerType(PlugNodeList::staticTypeName(), PlugNodeList::create);
    windOf(Vec3d(0, 0, 12));
    emitter->setDouble("strength", 0.0);
    ::testing::internal::CaptureStderr();  // "parent" relinks the render mode, with a warning
    run("bindvortexgenerator -obs1 " + pathOf(emitter) + " -obs2 " + pathOf(curveA));
    ::testing::internal::GetCapturedStderr();
    run("attachcontrol -control1 " + pathOf(curveA) + " -control2 " + pathOf(curveB));
    controlA->setDouble("presence", 0.75);
    const std::string saved = sceneText();
    std::istringstream in(saved);
    ::testing::internal::CaptureStderr();
    const bool loaded = SceneFile::load(in, root);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << errors;

    std::list<DagNode*> emitters, controls;
    root->findDescendantsByType("CurrentGenerator", emitters);
    root->findDescendantsByType("CurrentControl", controls);
    ASSERT_EQ(emitters.size(), 1u);
    ASSERT_EQ(controls.size(), 2u);
    DagNode* first = controls.front();
    DagNode* path = curveOf(first);
    ASSERT_NE(path, nullptr);
    EXPECT_DOUBLE_EQ(first->getDouble("presence"), 0.75);
    EXPECT_EQ(first->plug("path")->inputNode(), path);
    EXPECT_EQ(controls.back()->plug("prev")->inputNode(), first);
    EXPECT_EQ(emitters.front()->parent()->parent(), first);

    node(":Clock0")->setInt("f", 12);
    emitters.front()->update("update");  // the root's update order reaches emitters first
    stepTo(12);
    ASSERT_EQ(ringsBelow(first).size(), 1u);
    DagNode* ring = ringsBelow(first).front();
    // Emitted, then carried 0.5 along the path (by the clock step the file keeps to 6 digits).
    EXPECT_NEAR(ring->getDouble("l"), 0.5, 1e-5);
    stepTo(13);
    EXPECT_NEAR(ring->getDouble("l"), 1.0, 1e-5);
}

// One sweeper for the whole line; a Deformer between each node and its parent, or the one a
// node sits under already.
TEST_F(FlowWiringCommandsTest, DeformerPutsEachSelectedNodeUnderADeformerOfOneNewSweeper) {
    DagNode* wind = run("new -type Wind -path :");
    DagNode* plot = run("new -type VelocityPlot -path :");
    DagNode* box = run("new -type Transform -path :");
    ASSERT_TRUE(wind && plot && box);
    DagNode* windFrame = wind->parent();
    const std::pair<DagNode*, DagNode*> formerParents[] = {{wind, windFrame}, {plot, plot->parent()}, {box, root}};
    select(wind, plot);
    run("select -multiple -path " + pathOf(box));
    // None of them takes the Deformer's "shape": each is told so with a warning, after the
    // warning that its render input now comes from its Deformer where it had one from its
    // parent (the root hands none down), and the line writes no error (an error would leave the
    // scene as it was).
    ::testing::internal::CaptureStderr();
    run("deformer");
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::string expected;
    for (DagNode* shape : {wind, plot, box}) {
        if (shape != box) expected += "Warning: input of " + pathOf(shape) + ".renderIn was replaced.\n";
        expected += "Warning: " + pathOf(shape) + " takes no deformer input: its Deformer is wired but moves nothing.\n";
    }
    EXPECT_EQ(said, expected);
    EXPECT_EQ(count(root, "SwirlingSweeper"), 1);
    EXPECT_EQ(count(root, "Deformer"), 3);
    DagNode* sweeper = sweepers().back();
    for (const auto& pair : formerParents) {
        DagNode* deformer = pair.first->parent();
        ASSERT_EQ(deformer->typeName(), String("Deformer"));
        EXPECT_EQ(deformer->parent(), pair.second);
        EXPECT_EQ(deformer->plug("ss")->inputNode(), sweeper);
        EXPECT_EQ(pair.first->plug("renderIn")->inputNode(), deformer);
        EXPECT_EQ(deformer->plug("renderIn")->inputNode(), pair.second);
    }
    EXPECT_EQ(wind->parent()->plug("matParent")->inputNode(), windFrame);

    // Under a Deformer already: that one is driven by the next sweeper.
    DagNode* deformer = wind->parent();
    ::testing::internal::CaptureStderr();
    run("deformer -shape " + pathOf(wind));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(root, "SwirlingSweeper"), 2);
    EXPECT_EQ(count(root, "Deformer"), 3);
    EXPECT_EQ(wind->parent(), deformer);
    EXPECT_EQ(deformer->plug("ss")->inputNode(), sweepers().back());
}

}  // namespace
