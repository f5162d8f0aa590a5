#include "RingFixture.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"

namespace {

// The ring inside the real vortex set: the set sums the ring's field and steps it each frame.
class RingWithVortexSetTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        if (DagNode::typeIdOf("VortexSet") == 0) GTEST_SKIP() << "no vortex set type";
        run("delete -path :VortexSet0");
        DagNode::counterRegistry().erase(DagNode::typeIdOf("VortexSet"));
        vortexSet = run("new -type VortexSet -path :");
        ASSERT_NE(vortexSet, nullptr) << lastErrors;
        ASSERT_EQ(vortexSet->path(), String(":VortexSet0"));
    }
    DagNode* vortexSet = nullptr;
};

TEST_F(RingWithVortexSetTest, TheSetsTotalFieldCarriesARingAlongItsAxis) {
    NVortexRing* ring = newRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->plug("g")->inputNode(), vortexSet);
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setBool("split", false);
    vortexSet->setPnt3d("p", Pnt3d(0, 0, 0.5));
    ring->setPnt3d("p", Pnt3d(0, 0, 0.5));
    expectTwistNear(vortexSet->getTwistLog("rlog"), ring->getTwistLog("rlog"), 1e-12);

    clock->setInt("f", 1);
    vortexSet->update("update");
    const Pnt3d c = ring->getPnt3d("center");
    EXPECT_NEAR(c.x, 0.0, 1e-6);
    EXPECT_NEAR(c.y, 0.0, 1e-6);
    EXPECT_GT(c.z, 0.0);
    EXPECT_DOUBLE_EQ(ring->getDouble("t"), 1.0 + 1.0 / 24.0);
}

}  // namespace
