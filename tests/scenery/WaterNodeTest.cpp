/*
 * Tests the Water scene node: how the "new" command makes it under the root and wires it to the
 * clock and root, how a pull of "update" steps its simulation once per frame change, when gravity
 * and the two phase switches take effect, the instability warning, save and load, and drawing
 * through OpenGL feedback and picking. The WaterNode fixture makes one Water node per test and
 * keeps the clock. state() reaches the simulation through the "water" plug's data, and pull()
 * drives an update with its printing swallowed. WaterDrawing adds a fixed orthographic view and
 * collects what a pull of "renderOut" draws.
 */
#include "FeedbackPrimitives.h"
#include "SceneryTestScene.h"
#include "support/GLTestContext.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scenery/PlugWater.h"
#include "scenery/Water.h"
#include "support/ScratchPath.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class WaterNode : public SceneryTest {
protected:
    // The base setup runs first so the root and clock exist before "new". The ASSERT ends the test
    // with the command errors if no node was made. The clock is found by its path; it is the node
    // the water's "f" and "dt" read from.
    void SetUp() override {
        SceneryTest::SetUp();
        water = run("new -type Water -path :");
        ASSERT_NE(water, nullptr) << lastErrors;
        clock = node(":Clock0");
    }
    // The cast relies on the "water" plug holding a Water, which the first test checks through its
    // type name "PlugWater".
    Water& state() { return *static_cast<Water*>(water->plug("water")->data()); }
    // Pulls "update" as the root's frame step does.
    void pull() {
        // Stdout is captured and thrown away so whatever a step prints does not clutter the test
        // output.
        CaptureStdout();
        water->update("update");
        GetCapturedStdout();
    }

    DagNode* water = nullptr;
    DagNode* clock = nullptr;
};

TEST_F(WaterNode, MadeUnderTheRootWithTenPlugsFedByTheClockAndTheRoot) {
    EXPECT_EQ(water->name(), "Water0");
    EXPECT_EQ(water->parent(), root);
    EXPECT_EQ(water->typeId(), 76);
    std::vector<std::string> names;
    // Names are gathered in the data block's own order, so the comparison below also fixes the
    // plug order.
    for (Plug* p : water->dataBlock()->plugs()) names.emplace_back(p->name().c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"sel", "renderIn", "renderOut", "water", "update", "f", "dt", "g",
                                               "updateSurface", "updateParam"}));
    Plug* waterPlug = water->plug("water");
    EXPECT_EQ(waterPlug->typeName(), "PlugWater");
    EXPECT_EQ(waterPlug->typeId(), 76);
    EXPECT_FALSE(waterPlug->isStored());
    EXPECT_FALSE(waterPlug->isEditable());
    // The node's simulation has the default grid: 32 nodes a side and 121 stencil offsets.
    EXPECT_EQ(state().size(), 32);
    EXPECT_EQ(state().stencilCount(), 121);
    EXPECT_EQ(water->plug("f")->inputNode(), clock);
    EXPECT_EQ(water->plug("dt")->inputNode(), clock);
    EXPECT_EQ(water->plug("renderIn")->inputNode(), root);
    EXPECT_EQ(water->getVec3d("g"), Vec3d(0, 0, -9.8));
    EXPECT_TRUE(water->getBool("updateSurface"));
    EXPECT_TRUE(water->getBool("updateParam"));
    for (const char* editable : {"g", "updateSurface", "updateParam"}) EXPECT_TRUE(water->plug(editable)->isEditable());
    // A second node made the same way takes the next free suffix rather than failing or reusing
    // the name.
    EXPECT_EQ(run("new -type Water -path :")->name(), "Water1");
}

TEST_F(WaterNode, StepsOncePerFrameChangeInEitherDirection) {
    // Cell (9, 6) lies on the slope of the first hollow, where a step changes the vorticity, so
    // any step shows up here.
    const Vec3d start = state().cell(9, 6).vorticity;
    pull();
    const Vec3d first = state().cell(9, 6).vorticity;
    EXPECT_NE(first, start);  // the first pull after creation steps once
    EXPECT_EQ(state().gravity(), Vec3d(0, 0, -9.8));
    pull();
    EXPECT_EQ(state().cell(9, 6).vorticity, first);  // no frame change, no step
    clock->setInt("f", 5);
    pull();
    const Vec3d second = state().cell(9, 6).vorticity;
    EXPECT_NE(second, first);
    clock->setInt("f", 0);  // back to the start is one more step, not a reset
    CaptureStdout();
    // The pull goes through the root here, showing that the root's own update reaches the water
    // node.
    root->update("update");
    GetCapturedStdout();
    EXPECT_NE(state().cell(9, 6).vorticity, second);
    EXPECT_NE(state().cell(9, 6).vorticity, start);
}

TEST_F(WaterNode, SettingsTakeEffectAtTheNextStepOnly) {
    pull();
    water->setBool("updateSurface", false);
    water->setBool("updateParam", false);
    water->setVec3d("g", Vec3d(1, 2, 3));
    // Changing settings does not dirty "update": only a frame change from the clock triggers a
    // step.
    EXPECT_FALSE(water->plug("update")->isDirty());
    const Pnt3d before = state().cell(9, 6).position;
    const Vec3d vorticity = state().cell(9, 6).vorticity;
    clock->setInt("f", 1);
    pull();
    EXPECT_FALSE(water->plug("update")->isDirty());
    // With both phases switched off the step leaves position and vorticity as they were.
    EXPECT_EQ(state().cell(9, 6).position, before);
    EXPECT_EQ(state().cell(9, 6).vorticity, vorticity);
    // The new gravity is still copied into the simulation at that step.
    EXPECT_EQ(state().gravity(), Vec3d(1, 2, 3));
}

// Under a strong gravity the surface becomes unstable every few steps and starts again: said
// once for that gravity, and once more when it changes.
TEST_F(WaterNode, AnUnstableSurfaceIsToldOnceForEachGravity) {
    // f runs on across both gravities, so frames 1 to 12 and then 13 to 24 are each a new frame
    // and a step.
    int f = 0;
    for (double gz : {-9800.0, -5000.0}) {
        water->setDouble("g.z", gz);
        testing::internal::CaptureStderr();
        for (const int last = f + 12; f < last; ++f) {
            clock->setInt("f", f + 1);
            pull();
        }
        // Twelve steps restart the surface several times, yet each gravity yields exactly one
        // warning line naming the node and the whole-number gravity.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Warning: :Water0: the water surface became unstable under gravity g (0, 0, " + std::to_string(int(gz)) +
                      ") and starts again.\n");
    }
}

TEST_F(WaterNode, ALoadedSceneStartsItsWaterAfresh) {
    clock->setInt("f", 1);
    pull();
    const std::string file = scratch::path("h23water.scene");
    run("save -file " + file);
    run("load -file " + file);
    // The scratch file is removed before any check, so a failed assertion does not leave it
    // behind.
    std::remove(file.c_str());
    DagNode* loaded = node(":Water0");
    ASSERT_NE(loaded, nullptr) << lastErrors;
    const Water& w = *static_cast<Water*>(loaded->plug("water")->data());
    // A default-built Water gives the starting state to compare against. The "water" plug is not
    // stored, so the loaded node rebuilds that state instead of reading it from the file.
    const Water fresh;
    EXPECT_EQ(w.cell(9, 6).vorticity, Vec3d());
    EXPECT_EQ(w.cell(9, 6).position, fresh.cell(9, 6).position);
    EXPECT_EQ(loaded->plug("f")->inputNode(), node(":Clock0"));
}

TEST_F(WaterNode, WithoutAClockTheWaterIsMadeAndWaitsForAFrame) {
    run("delete -path :Clock0");
    DagNode* lone = run("new -type Water -path :");
    ASSERT_NE(lone, nullptr) << lastErrors;
    // With no clock the frame input stays unconnected, but the render input is still fed by the
    // root.
    EXPECT_EQ(lone->plug("f")->inputNode(), nullptr);
    EXPECT_EQ(lone->plug("renderIn")->inputNode(), root);
}

class WaterDrawing : public WaterNode {
protected:
    // The box spans -10 to 10 in x and y and -20 to 20 in depth with an identity modelview. The
    // expected window numbers below imply 5 window units per scene unit about a centre of 50: g =
    // (3, -4) lands at 50 + 15 = 65 and 50 - 20 = 30.
    std::vector<FeedbackPrimitive> drawn() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -20, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return feedbackPrimitives([this] { water->update("renderOut"); });
    }
};

TEST_F(WaterDrawing, DrawsTheGravityLineThePoolAndTheTexturedSurface) {
    SKIP_WITHOUT_GL();
    // The checkerboard image is registered under the path the node loads, so the texture is made
    // from an 8 by 8 gradient.
    testImages()["./checkerboard.jpg"] = gradientImage(8, 8);
    water->setVec3d("g", Vec3d(3, -4, 0));
    const auto all = drawn();
    const auto green = inColour(all, 0, 1, 0, 1);
    ASSERT_EQ(green.size(), 1u);
    ASSERT_TRUE(green[0].isLine);
    EXPECT_NEAR(green[0].vertices[0].x, 50, 1e-3);  // the node's origin
    EXPECT_NEAR(green[0].vertices[0].y, 50, 1e-3);
    EXPECT_NEAR(green[0].vertices[1].x, 65, 1e-3);  // g itself
    EXPECT_NEAR(green[0].vertices[1].y, 30, 1e-3);
    // The pool in its fill colour, then its outline as lines.
    EXPECT_GE(inColour(all, 1, 0.8, 0.5, 0.2).size(), 6u);
    const auto outline = inColour(all, 0, 0, 0, 1);
    EXPECT_FALSE(outline.empty());
    for (const auto& p : outline) EXPECT_TRUE(p.isLine);
    // The surface: one quad per grid cell, textured by each node's parameter.
    const auto surface = inColour(all, 0, 0, 1, 0.5);
    // A 32-node grid has 31 by 31 quads, reported either as one polygon each or split into two.
    EXPECT_TRUE(surface.size() == 31u * 31u || surface.size() == 2u * 31u * 31u) << surface.size();
    for (const auto& p : surface)
        for (const auto& v : p.vertices) {
            // Texture s coordinates come from node parameters, which lie in the unit square, so
            // they stay in [0, 1] up to rounding.
            EXPECT_GE(v.s, -1e-6);
            EXPECT_LE(v.s, 1 + 1e-6);
        }
    EXPECT_NE(Water::checkerboardTexture(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WaterDrawing, TwoWatersShareOneCheckerboardAndPickByTheirNames) {
    SKIP_WITHOUT_GL();
    drawn();
    const unsigned shared = Water::checkerboardTexture();
    ASSERT_NE(shared, 0u);
    DagNode* second = run("new -type Water -path :");
    feedbackPrimitives([second] { second->update("renderOut"); });
    EXPECT_EQ(Water::checkerboardTexture(), shared);
    // drawn() left its own projection in place; picking needs the context's matrices reset first.
    GLTestContext::resetMatrices();
    second->setSignal("renderIn");  // as every paint does
    const auto hits = GLTestContext::pickHits([second] { second->update("renderOut"); });
    ASSERT_FALSE(hits.empty());
    // Each hit carries the same three-name stack, the last of which is 1 for this second node.
    for (const auto& hit : hits) EXPECT_EQ(hit, (std::vector<unsigned>{0, 76, 1}));
    // The pick pull clears "renderOut", so the signal on "renderIn" does not leave it dirty.
    EXPECT_FALSE(second->plug("renderOut")->isDirty());
}

}  // namespace
