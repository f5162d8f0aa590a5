/*
 * Tests the ring checkpoint, a gate whose inner sphere captures vortex rings and hands them to the
 * node linked to its passItOn plug, and whose outer sphere turns the rings it does not capture.
 * The fixture builds a root with a clock, a vortex set holding the gate, and a transform that acts
 * as receiver, then sets the frame to 1 so the gate acts. ring() adds a ring with world axes, and
 * step() runs one gate step and returns what the gate printed. A captured ring gets the gate's
 * index in its m plug, which keeps this gate from catching it again.
 */
#include "SourcesTestRoot.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include "commands/Command.h"
#include "graph/NShape.h"
#include "graph/Plug.h"
#include "sources/NRingCheckpoint.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>

namespace {

// Each component is compared on its own, so the tolerance applies per axis rather than to the
// length.
void expectVecNear(const Vec3d& actual, const Vec3d& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A root, ":Clock0", ":VortexSet0" and a checkpoint under it (through its transform), with a
// transform ":VortexSet0:Transform1" standing in for the control that receives captured rings.
class RingCheckpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        SourcesTestRoot::registerTypes();
        DagNode::counterRegistry().clear();
        root = new SourcesTestRoot();
        root->init();
        DagNode::root() = root;
        DagNode::assignDefaultName(root);
        ASSERT_NE(run("new -type Clock -path :"), nullptr);
        set = run("new -type VortexSet -path :");
        // The gate is made under the set, and new places it below its own transform; that
        // transform's scale and translation move the spheres.
        gate = dynamic_cast<NRingCheckpoint*>(run("new -type RingCheckpoint -path :VortexSet0"));
        ASSERT_NE(set, nullptr);
        ASSERT_NE(gate, nullptr);
        gateTransform = gate->parent();
        receiver = run("new -type Transform -path :VortexSet0");
        ASSERT_NE(receiver, nullptr);
        // A frame of a run: at frame 0 the rings the user placed stand as placed.
        DagNode::findNodeByPath(":Clock0")->setInt("f", 1);
    }
    void TearDown() override {
        delete root;
        DagNode::root() = nullptr;
    }

    DagNode* run(const std::string& line) { return Command::execute(String(line.c_str())); }
    // Capture needs this link; without it the gate only marks the ring and prints a message.
    void linkReceiver() { ASSERT_TRUE(DagNode::connect(receiver, "signal", gate, "passItOn")); }

    // A ring at centre travelling along dir, its frame the world axes (ez along z).
    DagNode* ring(const Pnt3d& centre, const Vec3d& dir = Vec3d(0, 0, 1)) {
        DagNode* r = run("new -type VortexRing -path :VortexSet0");
        r->setPnt3d("center", centre);
        r->setVec3d("dir", dir);
        r->setVec3d("ex", Vec3d(1, 0, 0));
        r->setVec3d("ey", Vec3d(0, 1, 0));
        r->setVec3d("ez", Vec3d(0, 0, 1));
        return r;
    }
    std::string step() {
        ::testing::internal::CaptureStdout();
        // Stdout is captured so that tests can check the message the gate prints when nothing is
        // linked.
        gate->step();
        return ::testing::internal::GetCapturedStdout();
    }
    bool listed(DagNode* node) {
        // The set's nodeList plug holds a list of ring nodes, so a captured ring can be checked
        // for having left it.
        const auto& nodes = *static_cast<const std::list<DagNode*>*>(set->plug("nodeList")->data());
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    }

    DagNode* root = nullptr;
    DagNode* set = nullptr;
    NRingCheckpoint* gate = nullptr;
    DagNode* gateTransform = nullptr;
    DagNode* receiver = nullptr;
};

// Behind the gate (z < 0) at distance d along (0.6, 0, -0.8) from its centre.
Pnt3d behind(double d) { return Pnt3d(0.6 * d, 0.0, -0.8 * d); }

TEST_F(RingCheckpointTest, OnlyRingsStrictlyInsideTheSpheresAreCapturedOrTurned) {
    linkReceiver();
    enum Outcome { Captured, Turned, Untouched };
    // The spheres are strict: 0.7499 is captured and 0.75 turned, so the inner radius is 0.75; 2.0
    // is untouched, so the outer is 2. sx 2 doubles both radii (1.4 < 1.5 is captured, 3.9 < 4
    // turned), while sy 2 leaves them as they were.
    const struct {
        double distance;
        double scaleX, scaleY;
        Outcome outcome;
    } cases[] = {{0.0, 1, 1, Captured},   {0.7499, 1, 1, Captured}, {0.75, 1, 1, Turned},  {1.99, 1, 1, Turned},
                 {2.0, 1, 1, Untouched},  {5.0, 1, 1, Untouched},   {1.4, 2, 1, Captured}, {3.9, 2, 1, Turned},
                 {1.4, 1, 2, Turned},     {3.9, 1, 2, Untouched}};
    for (const auto& c : cases) {
        gateTransform->setDouble("sx", c.scaleX);
        gateTransform->setDouble("sy", c.scaleY);
        DagNode* r = ring(behind(c.distance));
        step();
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " scale " << c.scaleX << ", " << c.scaleY);
        EXPECT_EQ(r->getInt("m"), c.outcome == Captured ? gate->index() : -1);
        EXPECT_EQ(r->parent(), c.outcome == Captured ? receiver : set);
        // The gate's centre lies at +x from these rings, and a turn swings ez towards it, so a
        // negative x component marks a turn.
        const bool turned = r->getVec3d("ez").x < -1e-9;
        EXPECT_EQ(turned, c.outcome == Turned);
        // Each ring is deleted after its case so that the next step sees only the next case's
        // ring.
        delete r;
    }
}

TEST_F(RingCheckpointTest, TurningSteersTowardsTheCentreOrSidewaysPastIt) {
    // Moving along the gate: acos(0.8) * (D . u = 0.8) * (D . v = 1) about -y.
    DagNode* along = ring(behind(1.0), Vec3d(0, 0, 1));
    // Moving against it: its axis turns onto the travel without the part towards the centre.
    DagNode* against = ring(behind(1.0), Vec3d(0, 0, -1));
    against->setVec3d("ez", Vec3d(0, 0, -1));
    // In front of the gate's plane: no rotation, the axes are only normalised.
    DagNode* front = ring(Pnt3d(0.6, 0.0, 0.8), Vec3d(0, 0, 1));
    front->setVec3d("ex", Vec3d(2, 0, 0));
    step();
    // The angle between dir and the direction to the centre is acos(0.8), weighted by 0.8. ez and
    // ex turn together, and ey lies on the rotation axis, so it stays as it was.
    const double angle = std::acos(0.8) * 0.8;
    expectVecNear(along->getVec3d("ez"), Vec3d(-std::sin(angle), 0, std::cos(angle)));
    expectVecNear(along->getVec3d("ex"), Vec3d(std::cos(angle), 0, std::sin(angle)));
    expectVecNear(along->getVec3d("ey"), Vec3d(0, 1, 0));
    // The ring moving against the gate ends with ez = (−0.8, 0, −0.6), which is perpendicular to
    // its offset (0.6, 0, −0.8) from the centre.
    expectVecNear(against->getVec3d("ez"), Vec3d(-0.8, 0, -0.6));
    expectVecNear(front->getVec3d("ex"), Vec3d(1, 0, 0));
    expectVecNear(front->getVec3d("ez"), Vec3d(0, 0, 1));

    // At strength 0 a ring behind the gate keeps its axes.
    gate->setDouble("strength", 0.0);
    DagNode* still = ring(behind(1.0), Vec3d(0, 0, 1));
    step();
    expectVecNear(still->getVec3d("ez"), Vec3d(0, 0, 1));
}

TEST_F(RingCheckpointTest, ACapturedRingIsAdoptedWithItsRenderLinkAndLeavesTheSetsNodeList) {
    linkReceiver();
    DagNode* r = ring(Pnt3d(0.1, 0, 0));
    EXPECT_TRUE(listed(r));
    EXPECT_EQ(step(), "");
    EXPECT_EQ(r->parent(), receiver);
    EXPECT_EQ(r->plug("renderIn")->inputNode(), receiver);
    EXPECT_TRUE(std::find(set->children().begin(), set->children().end(), r) == set->children().end());
    // The ring leaves the set's nodeList only after the frame moves to 2.
    root->findNode("Clock0")->setInt("f", 2);
    EXPECT_FALSE(listed(r));

    // Marked now: this gate leaves it alone even back inside its inner sphere.
    DagNode* other = run("new -type Transform -path :");
    // The gate is linked to another receiver; if the ring were caught again, it would move there.
    DagNode::disconnect(receiver, "signal", gate, "passItOn");
    ASSERT_TRUE(DagNode::connect(other, "signal", gate, "passItOn"));
    r->setPnt3d("center", Pnt3d(0, 0, 0));
    step();
    EXPECT_EQ(r->parent(), receiver);
}

TEST_F(RingCheckpointTest, WithNothingOnPassItOnACapturedRingIsMarkedAndStays) {
    DagNode* r = ring(Pnt3d(0, 0, 0));
    // With nothing on passItOn the gate prints this line and marks the ring, which stays in the
    // set.
    EXPECT_EQ(step(), "no node to pass this onto..\n");
    EXPECT_EQ(r->getInt("m"), gate->index());
    EXPECT_EQ(r->parent(), set);
    EXPECT_EQ(step(), "");  // marked: not caught again
}

TEST_F(RingCheckpointTest, AtFrameZeroARingTheUserPlacedStandsAsPlaced) {
    linkReceiver();
    DagNode* emitter = run("new -type CurrentGenerator -path :");
    ASSERT_NE(emitter, nullptr);
    // Back at frame 0, rings the user placed are neither caught nor turned. A ring whose
    // displayTexture is linked from an emitter counts as emitted and is caught.
    DagNode::findNodeByPath(":Clock0")->setInt("f", 0);
    DagNode* placed = ring(behind(0.0));
    DagNode* nearby = ring(behind(1.0));
    DagNode* emitted = ring(behind(0.0));
    ASSERT_TRUE(DagNode::connect(emitter, "displayTexture", emitted, "displayTexture"));
    step();
    EXPECT_EQ(placed->parent(), set);
    EXPECT_EQ(placed->getInt("m"), -1);
    expectVecNear(nearby->getVec3d("ez"), Vec3d(0, 0, 1));
    EXPECT_EQ(emitted->parent(), receiver);
}

// The set that steps the gate keeps the frame before the step: after a pre-roll frame 0 is an
// ordinary frame, where the gate catches a ring the user placed.
TEST_F(RingCheckpointTest, AfterAPreRollFrameZeroCatchesARingTheUserPlaced) {
    linkReceiver();
    DagNode::findNodeByPath(":Clock0")->setInt("f", 0);
    // fPrev −1 records that the frame before this step was −1, so frame 0 follows a pre-roll.
    set->setInt("fPrev", -1);
    DagNode* placed = ring(behind(0.0));
    step();
    EXPECT_EQ(placed->parent(), receiver);
    EXPECT_EQ(placed->getInt("m"), gate->index());
}

TEST_F(RingCheckpointTest, TheSetsFrameStepRunsTheGate) {
    linkReceiver();
    DagNode* r = ring(Pnt3d(0, 0, 0));
    root->findNode("Clock0")->setInt("f", 1);
    // Pulling the set's update plug after the frame change runs the gate without calling step.
    set->update("update");
    EXPECT_EQ(r->parent(), receiver);
    EXPECT_EQ(r->getInt("m"), gate->index());
}

TEST_F(RingCheckpointTest, CentreAndDirectionFollowTheTransform) {
    gateTransform->setDouble("tx", 3.0);
    gateTransform->setDouble("rx", -90.0);
    gateTransform->setDouble("sx", 2.0);
    gateTransform->setDouble("sy", 2.0);
    gateTransform->setDouble("sz", 2.0);
    const Pnt3d c = gate->getPnt3d("center");
    // rx −90 turns the gate's z axis onto ±y and tx 3 puts the centre at (3, 0, 0); the uniform
    // scale of 2 still leaves dir at length 1.
    expectVecNear(Vec3d(c.x, c.y, c.z), Vec3d(3, 0, 0));
    const Vec3d d = gate->getVec3d("dir");
    EXPECT_NEAR(d.length(), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(d.y), 1.0, 1e-12);
}

TEST_F(RingCheckpointTest, DrawingPicksTheInnerSphereAndShowsTheOuterOneOutsidePicking) {
    SKIP_WITHOUT_GL();
    GLTestContext::resetMatrices();
    // Pick names begin with 0 and the checkpoint type id; lastNames returns the names after that
    // prefix, here the gate's index.
    const std::vector<unsigned> prefix = {0, unsigned(NRingCheckpoint::id)};
    auto hitsIn = [&](int mode) {
        gate->setInt("renderIn", mode);
        gate->plug("renderOut")->markDirty();  // as every paint of the viewport does
        auto hits = GLTestContext::pickHits([&] { gate->update("renderOut"); });
        return GLTestContext::lastNames(hits, prefix);
    };
    const std::vector<unsigned> self = {unsigned(gate->index())};
    // Mode 1 picks the inner sphere, and mode 2 draws nothing to pick.
    EXPECT_EQ(hitsIn(1), self);
    EXPECT_TRUE(hitsIn(2).empty());
    // Moved so that only the outer sphere reaches into the view volume.
    gateTransform->setDouble("tx", 2.5);
    EXPECT_EQ(hitsIn(0), self);
    EXPECT_TRUE(hitsIn(1).empty());
    // Drawing must pop every name it pushes.
    GLint depth = 0;
    glGetIntegerv(GL_NAME_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

TEST_F(RingCheckpointTest, TheAxisLineIsColouredBySelection) {
    SKIP_WITHOUT_GL();
    // outer 0.8 sets where the axis line ends, at z 0.8.
    gate->setDouble("outer", 0.8);
    gate->setInt("renderIn", 0);
    const struct {
        int sel;
        Rgb3d colour;
    } cases[] = {{0, Rgb3d(0, 0.5, 1)}, {1, Rgb3d(1, 0, 1)}, {2, Rgb3d(1, 0.5, 0)}};
    for (const auto& c : cases) {
        gate->setInt("sel", c.sel);
        // Each case marks renderOut dirty; otherwise the update would not redraw after sel
        // changed.
        gate->plug("renderOut")->markDirty();  // as every paint of the viewport does
        const GLFeedback fb = GLFeedback::capture([&] { gate->update("renderOut"); });
        ASSERT_EQ(fb.lines.size(), 1u) << "sel " << c.sel;
        EXPECT_NEAR(fb.lines[0][1].z, 0.8, 1e-6);
        EXPECT_NEAR(fb.lineColours[0].r, c.colour.r, 1e-3);
        EXPECT_NEAR(fb.lineColours[0].g, c.colour.g, 1e-3);
        EXPECT_NEAR(fb.lineColours[0].b, c.colour.b, 1e-3);
        EXPECT_NEAR(fb.lineAlphas[0], 1.0, 1e-3);
    }
    // In mode 2 the gate draws nothing, its axis line included.
    gate->setInt("renderIn", 2);
    EXPECT_TRUE(GLFeedback::capture([&] { gate->update("renderOut"); }).lines.empty());
}

}  // namespace
