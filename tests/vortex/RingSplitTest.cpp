#include "RingFixture.h"

#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <list>
#include <vector>

namespace {

const double HalfPi = 1.5707963267948966;

class RingSplitTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        clock->setDouble("dt", 0.5);
        ring = newRing();
    }
    // x = 4 cos(theta), y = 2 sin(2 theta), z = 0.15 sin(theta): the samples a quarter and three
    // quarters of the way round meet at a waist 0.3 wide, with lobes at x = -4 and x = +4.
    static void makeFigureOfEight(NVortexRing* r) {
        makeCircle(r, Pnt3d(0, 0, 0), 0.0);
        r->setPnt2dArray("cx", {Pnt2d(0, 2), Pnt2d(0, 0)});
        r->setPnt2dArray("cy", {Pnt2d(0, 0), Pnt2d(HalfPi, 1)});
        r->setPnt2dArray("cz", {Pnt2d(HalfPi, 0.075), Pnt2d(0, 0)});
    }
    // One frame as the vortex set steps its rings: its live list of children, in order.
    void stepFrame(int f) {
        clock->setInt("f", f);
        const std::list<DagNode*>& children = field->children();
        for (auto it = children.begin(); it != children.end(); ++it) (*it)->update("update");
    }
    NVortexRing* sibling(int i) {
        std::list<DagNode*> rings;
        field->findChildrenByType("VortexRing", rings);
        auto it = rings.begin();
        std::advance(it, i);
        return dynamic_cast<NVortexRing*>(*it);
    }

    NVortexRing* ring = nullptr;
};

TEST_F(RingSplitTest, StranglingSearchFindsTheClosestPairAcross) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    const std::vector<int> pair = ring->getIntArray("strangling");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ((pair[1] - pair[0] + 12) % 12 == 3 || (pair[0] - pair[1] + 12) % 12 == 3, true)
        << pair[0] << " " << pair[1];
    const std::vector<Pnt3d>& s = ring->getPnt3dArray("motionSamples");
    EXPECT_NEAR((s[pair[0]] - s[pair[1]]).length2(), 2.0, 1e-12);
    EXPECT_EQ(ring->splitIfStrangled(), nullptr);  // 2 > (2/5)^2 although the length exceeds 5

    ring->setInt("nbMotionSamples", 3);
    EXPECT_EQ(ring->getIntArray("strangling"), (std::vector<int>{0, 0}));

    makeFigureOfEight(ring);
    ring->setInt("nbMotionSamples", 12);
    EXPECT_EQ(ring->getIntArray("strangling"), (std::vector<int>{3, 9}));
}

TEST_F(RingSplitTest, APinchedRingSplitsIntoTwoSiblingsThatKeepTheirLinks) {
    makeFigureOfEight(ring);
    ring->setDouble("strength", 0.0);
    ring->setDouble("thickness", 4.0);
    ring->setDouble("minStrangle", 1.5);
    ring->setDouble("ttd", 9.0);
    ring->setInt("m", 4);
    ring->setDouble("fakeStrength", 0.25);
    ring->setVec3d("paddle", Vec3d(0, 0, 1));
    ring->setDouble("paddleAmount", 0.5);
    NVortexRing* emitter = newRing(":");  // stands in for an emitter: it too has these plugs
    emitter->setDouble("twist", 0.7);
    DagNode::connect(emitter, "twist", ring, "twist");
    DagNode::connect(emitter, "displayTexture", ring, "displayTexture");

    stepFrame(1);
    ASSERT_EQ(ringCount(field), 2);
    NVortexRing* born = sibling(1);
    EXPECT_EQ(sibling(0), ring);
    EXPECT_EQ(born->getPnt3dArray("motionSamples").size(), 12u);
    EXPECT_EQ(born->getDouble("t"), 1.5);
    EXPECT_EQ(ring->getDouble("t"), 1.5);
    EXPECT_LT(ring->getPnt3d("center").x, -1.0);  // the ring keeps the arc from theta1 to theta2
    EXPECT_GT(born->getPnt3d("center").x, 1.0);
    EXPECT_EQ(born->plug("twist")->inputNode(), emitter);
    EXPECT_EQ(born->getDouble("twist"), 0.7);
    EXPECT_EQ(born->plug("displayTexture")->inputNode(), emitter);
    EXPECT_EQ(born->getDouble("thickness"), 4.0);
    EXPECT_EQ(born->getDouble("ttd"), 9.0);
    EXPECT_EQ(born->getInt("m"), 4);
    EXPECT_EQ(born->getDouble("fakeStrength"), 0.25);
    EXPECT_EQ(born->getDouble("minStrangle"), 1.0);
    EXPECT_EQ(born->getDouble("paddleAmount"), 0.0);
    EXPECT_GT(born->getDouble("oldLength"), 4.0);
    EXPECT_FALSE(born->plug("update")->isDirty());

    // The next frame steps the new ring like any other.
    clock->setInt("f", 2);
    EXPECT_TRUE(born->plug("update")->isDirty());
}

TEST_F(RingSplitTest, SplittingEndsWithinEachFrameEvenWhenEveryRingQualifies) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("thickness", 0.0);  // the pinch test always passes
    stepFrame(1);
    EXPECT_EQ(ringCount(field), 2);
    stepFrame(2);
    EXPECT_EQ(ringCount(field), 4);
}

TEST_F(RingSplitTest, AnUnsplittableRingOrADamagedPairDoesNotSplit) {
    makeFigureOfEight(ring);
    ring->setBool("split", false);
    stepFrame(1);
    EXPECT_EQ(ringCount(field), 1);

    ring->setBool("split", true);
    makeFigureOfEight(ring);
    ring->getIntArray("strangling");
    ring->setIntArray("strangling", {3, 40});  // as a damaged file may hold it
    EXPECT_EQ(ring->splitIfStrangled(), nullptr);
    ring->setIntArray("strangling", {3});
    EXPECT_EQ(ring->splitIfStrangled(), nullptr);
    EXPECT_EQ(ringCount(field), 1);
}

}  // namespace
