// What a frame allocates once the scene has settled: playback steps the whole scene every frame,
// so nothing in a step may find a node by a path made into a text, or search the tree and list
// what it found, each time.
#include "AllocationMeter.h"
#include "DefaultSceneTest.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/Mat3d.h"
#include "scene/NScene.h"
#include "smoke/NSmokeParticles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

class FrameAllocationTest : public DefaultSceneTest {
protected:
    static void run(const std::string& line) { Command::execute(line.c_str()); }

    // Two rings that stay, and a few deforming particles between them.
    void addRingsAndParticles() {
        for (double x : {-1.0, 1.0}) {
            DagNode* ring = Command::execute("new -type VortexRing -path :VortexSet0");
            const std::string path = ring->path().c_str();
            run("set -path " + path + ".center.x -value " + std::to_string(x));
            run("set -path " + path + ".ttl -value 1e9");
            run("set -path " + path + ".ttd -value 1e9");
            ring->setBool("split", false);
        }
        auto* particles = static_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0"));
        ASSERT_NE(particles, nullptr);
        particles->setDouble("ttd", 1e9);
        particles->setDouble("maxStretch", 1e9);
        particles->setBool("split", true);
        for (int i = 0; i < 50; ++i) {
            SmokeParticle p;
            p.position = Pnt3d(-1.0 + 0.04 * i, 0.1 * (i % 5), 0.05 * (i % 7));
            p.shape = Mat3d(0.0121, 0.001, 0, 0.001, 0.01, 0, 0, 0, 0.0081);
            p.mass = 0.001;
            p.age = 1.0;
            particles->particles()->push_back(p);
        }
    }

    // The allocations of the step to frame f.
    long long allocationsOfFrame(int f) {
        clock_->setInt("f", f);
        const long long before = AllocationMeter::allocations();
        root_->update("update");
        return AllocationMeter::allocations() - before;
    }

    DagNode* clock_ = nullptr;
};

TEST_F(FrameAllocationTest, AFrameOfASettledSceneAllocatesNothing) {
    addRingsAndParticles();
    clock_ = DagNode::findNodeByPath(":Clock0");
    ASSERT_NE(clock_, nullptr);
    // The first frames lay the field cache and grow what the steps keep from frame to frame.
    for (int f = 1; f <= 6; ++f) allocationsOfFrame(f);
    for (int f = 7; f <= 9; ++f) EXPECT_EQ(allocationsOfFrame(f), 0) << "frame " << f;
    ASSERT_EQ(static_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0"))->particles()->size(), 50u);
}

}  // namespace
