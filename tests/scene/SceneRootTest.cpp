#include "SceneTestSupport.h"

#include "support/GLTestContext.h"

#include "graph/Plug.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class SceneRoot : public SceneTest {};

TEST_F(SceneRoot, DefaultSceneChildrenAndLinks) {
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_EQ(std::string(root->name().c_str()), "Scene0");
    EXPECT_EQ(childNames(root), (Names{"Clock0", "VortexSet0", "SmokeParticles0", "SmokeGPUParticles0", "Transform0",
                                      "Gizmo0", "Sky0", "ImageLayer0", "ImageLayer1"}));
    EXPECT_EQ(childNames(node(":Transform0")), Names{"Camera0"});
    EXPECT_DOUBLE_EQ(node(":ImageLayer0")->getDouble("depth"), 0.0001);
    EXPECT_DOUBLE_EQ(node(":ImageLayer1")->getDouble("depth"), 0.9999);
    EXPECT_TRUE(node(":Transform0:Camera0")->getBool("rendering"));

    DagNode* camera = node(":Transform0:Camera0");
    const std::pair<const char*, DagNode*> inputs[] = {
        {":SmokeParticles0.eye", camera},
        {":SmokeGPUParticles0.eye", camera},
        {":Gizmo0.model", camera},
        {":VortexSet0.sp", node(":SmokeParticles0")},
        {":VortexSet0.spGPU", node(":SmokeGPUParticles0")},
    };
    for (const auto& link : inputs) {
        Plug* plug = DagNode::findPlugByPath(link.first);
        ASSERT_NE(plug, nullptr) << link.first;
        EXPECT_EQ(plug->inputNode(), link.second) << link.first;
    }
    // the clock drives the root's frame
    EXPECT_EQ(root->plug("f")->inputNode(), node(":Clock0"));
    node(":Clock0")->setInt("f", 12);
    EXPECT_EQ(root->getInt("f"), 12);
}

TEST_F(SceneRoot, DefaultSceneIsBuiltFromTheTypesThatExist) {
    HiddenNodeTypes later({"VortexSet", "SmokeParticles", "SmokeGPUParticles", "Sky", "ImageLayer"});
    rebuildScene();
    EXPECT_EQ(childNames(root), (Names{"Clock0", "Transform0", "Gizmo0"}));
    std::string errors = lastErrors;
    int invalid = 0;
    for (size_t at = errors.find("Error: invalid type"); at != std::string::npos;
         at = errors.find("Error: invalid type", at + 1))
        ++invalid;
    EXPECT_EQ(invalid, 6) << errors;
    EXPECT_TRUE(node(":Transform0:Camera0")->getBool("rendering"));
    EXPECT_EQ(node(":Gizmo0")->plug("model")->inputNode(), node(":Transform0:Camera0"));
    EXPECT_EQ(root->plug("f")->inputNode(), node(":Clock0"));
}

TEST_F(SceneRoot, DrawOrderPutsTheSpecialChildrenInTheirPlaces) {
    EXPECT_EQ(namesOf(root->drawOrder()), (Names{"Sky0", "ImageLayer1", "Clock0", "VortexSet0", "Transform0",
                                                 "SmokeParticles0", "SmokeGPUParticles0", "Gizmo0", "ImageLayer0"}));
}

TEST_F(SceneRoot, RenderPassPullsTheChildrenInDrawOrder) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    run("new -type Recorder -path :");
    stubLog().clear();
    root->setInt("renderIn", 0);
    root->setSignal("renderIn");
    GLTestContext::pickHits([&] { root->update("renderOut"); });
    EXPECT_EQ(logged("draw "), (Names{"Sky0", "ImageLayer1", "VortexSet0", "Recorder0", "SmokeParticles0",
                                      "SmokeGPUParticles0", "ImageLayer0"}));
    // a clean "renderOut" draws nothing until the mode is marked changed again
    stubLog().clear();
    root->update("renderOut");
    EXPECT_TRUE(stubLog().empty());
}

// A node at the deepest level the editor builds is drawn and picked with the scene, saved and
// loaded: every walk of the tree takes that depth. (The name stack of a picking pass holds 64
// names, three a level: below level 21 a hit names the ancestor at that level.)
TEST_F(SceneRoot, TheDeepestNestingDrawsPicksSavesAndLoads) {
    // Nested with "parent", which links each node's render mode to its parent's.
    std::string at = ":";
    for (int level = 1; level <= 510; ++level) {
        DagNode* t = run("new -type Transform -path :");
        ASSERT_NE(t, nullptr) << level;
        run("parent -child " + std::string(t->path().c_str()) + " -parent " + at);
        at = t->path().c_str();
    }
    DagNode* recorder = run("new -type Recorder -path :");
    run("parent -child " + std::string(recorder->path().c_str()) + " -parent " + at);
    ASSERT_EQ(recorder->depth(), 511);
    const std::string file = scratch::path("deepest_nesting.crv");
    ASSERT_EQ(run("save -file " + file), nullptr);
    ASSERT_EQ(lastErrors, "");
    run("load -file " + file);
    std::remove(file.c_str());
    ASSERT_EQ(lastErrors, "");
    recorder = node((at + ":Recorder0").c_str());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->depth(), 511);
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    for (int mode : {0, 1}) {
        stubLog().clear();
        root->setInt("renderIn", mode);
        root->setSignal("renderIn");
        const auto hits = GLTestContext::pickHits([&] { root->update("renderOut"); });
        const std::vector<std::string> drawn = logged("draw ");
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Recorder0"), drawn.end()) << mode;
        EXPECT_FALSE(hits.empty()) << mode;
    }
}

TEST_F(SceneRoot, OnlyTheLastObstacleTransformIsDrawnInItsPlace) {
    run("new -type Obstacle -path :");   // Transform1 holding Obstacle0
    run("new -type Transform -path :");  // Transform2, no obstacle
    run("new -type Obstacle -path :");   // Transform3 holding Obstacle1
    EXPECT_EQ(namesOf(root->drawOrder()),
              (Names{"Sky0", "ImageLayer1", "Clock0", "VortexSet0", "Transform0", "Transform2", "Transform3",
                     "SmokeParticles0", "SmokeGPUParticles0", "Gizmo0", "ImageLayer0"}));
}

TEST_F(SceneRoot, RootWithoutSpecialChildrenDrawsInChildOrder) {
    for (const char* path : {":Sky0", ":ImageLayer0", ":ImageLayer1", ":SmokeParticles0", ":SmokeGPUParticles0", ":Gizmo0"})
        run(std::string("delete -path ") + path);
    run("new -type Recorder -path :");
    EXPECT_EQ(namesOf(root->drawOrder()), (Names{"Clock0", "VortexSet0", "Transform0", "Recorder0"}));
}

TEST_F(SceneRoot, StepUpdatesByTypeInPreOrder) {
    run("new -type SmokeGenerator -path :");          // Transform1 > SmokeGenerator0
    run("new -type Transform -path :");               // Transform2
    run("new -type SmokeGenerator -path :Transform2");  // Transform2 > Transform3 > SmokeGenerator1
    run("new -type CurrentGenerator -path :");        // Transform4 > CurrentGenerator0
    run("new -type Turbulence -path :");
    run("new -type Noise -path :Transform2");
    EXPECT_EQ(childNames(node(":Transform2:Transform3")), Names{"SmokeGenerator1"});

    stubLog().clear();
    node(":Clock0")->setInt("f", 1);
    root->update("update");
    EXPECT_EQ(logged("update "), (Names{"CurrentGenerator0", "SmokeGenerator0", "SmokeGenerator1", "VortexSet0",
                                        "SmokeParticles0", "SmokeGPUParticles0", "Noise0", "Turbulence0"}));

    // the same frame again steps nothing; a jump steps everything once
    stubLog().clear();
    node(":Clock0")->setInt("f", 1);
    root->update("update");
    EXPECT_TRUE(stubLog().empty());
    node(":Clock0")->setInt("f", 40);
    root->update("update");
    EXPECT_EQ(logged("update ").size(), 8u);
}

// The nodes a step updates are found once and kept while the tree stands: nodes made, deleted or
// moved after a step must be stepped (or not) in pre-order at the next one.
TEST_F(SceneRoot, StepsFollowTheTreeAsNodesAreMadeMovedAndDeleted) {
    run("new -type SmokeGenerator -path :");  // Transform1 > SmokeGenerator0
    run("new -type Transform -path :");       // Transform2
    int f = 0;
    auto stepped = [&] {
        stubLog().clear();
        node(":Clock0")->setInt("f", ++f);
        root->update("update");
        return logged("update ");
    };
    EXPECT_EQ(stepped(), (Names{"SmokeGenerator0", "VortexSet0", "SmokeParticles0", "SmokeGPUParticles0"}));

    run("new -type SmokeGenerator -path :Transform2");  // Transform2 > Transform3 > SmokeGenerator1
    run("new -type Noise -path :Transform2");
    EXPECT_EQ(stepped(), (Names{"SmokeGenerator0", "SmokeGenerator1", "VortexSet0", "SmokeParticles0",
                                "SmokeGPUParticles0", "Noise0"}));

    run("parent -child :Transform1 -parent :Transform2");
    EXPECT_EQ(stepped(), (Names{"SmokeGenerator1", "SmokeGenerator0", "VortexSet0", "SmokeParticles0",
                                "SmokeGPUParticles0", "Noise0"}));

    run("delete -path :Transform2:Transform1");
    EXPECT_EQ(stepped(), (Names{"SmokeGenerator1", "VortexSet0", "SmokeParticles0", "SmokeGPUParticles0", "Noise0"}));
}

// Frame 0 is where the animation starts: whoever goes there steps it, even where the clock
// stands at 0 already. The root decides once whether a step starts the animation afresh, and
// where it does every node is offered its restart before any node steps: at frame 0 (not where a
// pre-roll runs into it), at the first frame of a pre-roll entered from the start, and wherever
// a fresh start is asked for. Other frames step once.
TEST_F(SceneRoot, EveryStartOfTheAnimationRestartsThenStepsTheWholeScene) {
    run("new -type SmokeGenerator -path :");
    run("new -type CurrentGenerator -path :");
    const Names order{"CurrentGenerator0", "SmokeGenerator0", "VortexSet0", "SmokeParticles0", "SmokeGPUParticles0"};
    const struct {
        int frame;
        bool afresh;
        bool steps, restarts;
    } arrivals[] = {{0, false, true, true},   {0, false, true, true},  {1, false, true, false},
                    {1, false, false, false}, {40, false, true, false}, {0, false, true, true},
                    {-5, false, true, true},  {-4, false, true, false}, {0, false, true, false},
                    {0, false, true, true},   {7, false, true, false}, {7, true, true, true},
                    {-3, true, true, true}};
    for (const auto& a : arrivals) {
        stubLog().clear();
        if (a.afresh)
            NScene::startAfreshAt(a.frame);
        else
            NScene::stepToFrame(a.frame);
        EXPECT_EQ(node(":Clock0")->getInt("f"), a.frame);
        EXPECT_EQ(logged("update "), a.steps ? order : Names{}) << a.frame;
        EXPECT_EQ(logged("restart "), a.restarts ? order : Names{}) << a.frame;
        if (a.restarts) {
            // All restarts come before the first step.
            ASSERT_EQ(stubLog().size(), 2 * order.size());
            EXPECT_EQ(stubLog()[order.size()], "update " + order.front());
        }
    }
}

TEST_F(SceneRoot, StepAndDrawListsWithoutClockOrCamera) {
    run("delete -path :Clock0");
    run("delete -path :Transform0");
    EXPECT_EQ(root->plug("f")->input(), nullptr);
    root->setInt("f", 3);
    root->update("update");  // no crash, nothing to pull a frame from
    EXPECT_EQ(namesOf(root->drawOrder()), (Names{"Sky0", "ImageLayer1", "VortexSet0", "SmokeParticles0",
                                                 "SmokeGPUParticles0", "Gizmo0", "ImageLayer0"}));
}

TEST_F(SceneRoot, NewSceneBuildsTheDefaultSceneAgain) {
    run("new -type Transform -path :");
    run("new -type Recorder -path :Transform1");
    run("newscene");
    EXPECT_EQ(DagNode::root(), root);
    EXPECT_EQ(std::string(root->name().c_str()), "Scene0");
    EXPECT_EQ(childNames(root), (Names{"Clock0", "VortexSet0", "SmokeParticles0", "SmokeGPUParticles0", "Transform0",
                                      "Gizmo0", "Sky0", "ImageLayer0", "ImageLayer1"}));
    EXPECT_EQ(root->plug("f")->inputNode(), node(":Clock0"));
    node(":Clock0")->setInt("f", 5);
    EXPECT_EQ(root->getInt("f"), 5);
}

}  // namespace
