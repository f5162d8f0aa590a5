// The train of rings that a ring emitter sheds into the default scene beside a smoke emitter,
// both made from the New menu with the scene at frame 0 and played from there. The rings' samples
// move with the field cache, which is laid about the smoke too: its lattice bends each ring a
// little off the shape it shares with the others (without the smoke every ring stays a circle),
// and the rings of a train stretch one another as they pass. Each ring's refit has to undo that
// stretching step by step, or it builds up until the rings are no longer round.
#include "SmokeSceneFixture.h"

#include <algorithm>
#include <limits>
#include <list>
#include <vector>

namespace {

class RingTrain : public SmokeSceneTest {
protected:
    void SetUp() override {
        SmokeSceneTest::SetUp();
        stepTo(0);
        ASSERT_NE(run("new -type SmokeGenerator -path :"), nullptr) << lastErrors;
        emitter = run("new -type CurrentGenerator -path :");
        ASSERT_NE(emitter, nullptr) << lastErrors;
    }
    std::vector<DagNode*> rings() {
        std::list<DagNode*> found;
        set->findDescendantsByType("VortexRing", found);
        return std::vector<DagNode*>(found.begin(), found.end());
    }
    // Of a ring's motion samples, the nearest's distance from its centre over the farthest's.
    static double roundness(DagNode* ring) {
        const Pnt3d centre = ring->getPnt3d("center");
        double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
        for (const Pnt3d& p : ring->getPnt3dArray("motionSamples")) {
            nearest = std::min(nearest, (p - centre).length());
            farthest = std::max(farthest, (p - centre).length());
        }
        return nearest / farthest;
    }
    // How many rings are less round than that.
    int roundLessThan(double least) {
        int count = 0;
        for (DagNode* ring : rings()) count += roundness(ring) < least;
        return count;
    }

    DagNode* emitter = nullptr;
};

// At the emitter's default lifetimes some ten rings are in flight from frame 120 on, and each
// of them stays round, read every 50 frames (the least round is 0.65, at frame 200, and no less
// round to frame 400; with the moved samples fitted at the angles they were taken at, 0.52 at
// frame 150 and 0.42 at frame 250). The rings stand where their steps take them: the farthest
// centre after 96 frames is 28.94 from the emitter.
TEST_F(RingTrain, RingsOfTheDefaultLifetimesStayRound) {
    for (int f = 1; f <= 300; ++f) {
        stepTo(f);
        SCOPED_TRACE(testing::Message() << "frame " << f);
        if (f == 96) {
            double farthest = 0.0;
            for (DagNode* ring : rings()) farthest = std::max(farthest, Vec3d(ring->getPnt3d("center")).length());
            EXPECT_NEAR(farthest, 28.94, 0.05);
        }
        if (f >= 100 && f % 50 == 0) {
            EXPECT_GE(rings().size(), 8u);
            EXPECT_EQ(roundLessThan(0.6), 0);
        }
    }
}

// Rings that live for ever make a train that grows by one ring every 12 frames, its oldest
// rings slowing down and widening where the newer ones catch up with them. Read every 50
// frames, no ring is less round than 0.3 and at most two than 0.5 (none up to frame 300, one at
// frame 350, none at 400); the oldest keeps its circle. With the moved samples fitted at the
// angles they were taken at, 7 of the 16 rings at frame 200 were less round than 0.5 and 13 of
// 20 at frame 250, and the oldest was 0.51 and 0.16 round.
TEST_F(RingTrain, RingsThatLiveLongStayRound) {
    emitter->setDouble("ttl", 1e9);
    emitter->setDouble("ttd", 1e9);
    for (int f = 1; f <= 250; ++f) {
        stepTo(f);
        if (f % 50 != 0) continue;
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const std::vector<DagNode*> all = rings();
        ASSERT_EQ(all.size(), std::size_t(f / 12));
        EXPECT_EQ(roundLessThan(0.3), 0);
        EXPECT_LE(roundLessThan(0.5), 2);
        DagNode* oldest = *std::max_element(all.begin(), all.end(), [](DagNode* a, DagNode* b) {
            return a->getDouble("t") < b->getDouble("t");
        });
        EXPECT_GT(roundness(oldest), 0.9);
    }
}

}  // namespace
