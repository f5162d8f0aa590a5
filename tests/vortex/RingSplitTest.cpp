#include "RingFixture.h"

#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <limits>
#include <list>
#include <string>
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
    // Turned by phase along the ring, the waist lies at 90 + phase and 270 + phase degrees.
    static void makeFigureOfEight(NVortexRing* r, double phase = 0.0) {
        makeCircle(r, Pnt3d(0, 0, 0), 0.0);
        r->setPnt2dArray("cx", {Pnt2d(phase, 2), Pnt2d(0, 0)});
        r->setPnt2dArray("cy", {Pnt2d(0, 0), Pnt2d(HalfPi + 2 * phase, 1)});
        r->setPnt2dArray("cz", {Pnt2d(HalfPi + phase, 0.075), Pnt2d(0, 0)});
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

// The two arcs cover the ring once between them, also when the pinch search has carried an
// index across sample 0: with the waist at 170 and 350 degrees the pair is (6, 0).
TEST_F(RingSplitTest, TheTwoArcsAddUpToTheOriginalRingWhereverTheWaistLies) {
    const double Pi = 3.141592653589793;
    const struct {
        double phase;
        std::vector<int> pair;
    } waists[] = {{0.0, {3, 9}}, {80.0 / 180.0 * Pi, {6, 0}}};
    for (const auto& w : waists) {
        makeFigureOfEight(ring, w.phase);
        ring->setDouble("thickness", 2.0);
        ring->setDouble("minStrangle", 1.5);
        ASSERT_EQ(ring->getIntArray("strangling"), w.pair) << w.phase;
        NVortexRing* born = dynamic_cast<NVortexRing*>(ring->splitIfStrangled());
        ASSERT_NE(born, nullptr) << w.phase;
        // Both arcs run forward: this ring from the first sample of the pair to the second,
        // the new one on to the first again, half a turn each here.
        const double theta1 = w.pair[0] * Pi / 6, theta2 = w.pair[1] * Pi / 6;
        const std::vector<Pnt3d>& kept = ring->getPnt3dArray("motionSamples");
        const std::vector<Pnt3d>& given = born->getPnt3dArray("motionSamples");
        ASSERT_EQ(kept.size(), 12u);
        ASSERT_EQ(given.size(), 12u);
        for (int i = 0; i < 12; ++i) {
            expectPointNear(kept[i], ring->shapePoint(theta1 + Pi * i / 12), 1e-12);
            expectPointNear(given[i], ring->shapePoint(theta2 + Pi * i / 12), 1e-12);
        }
        const std::vector<Pnt3d>& texture = born->getPnt3dArray("textureSamples");
        ASSERT_EQ(texture.size(), 24u);
        expectPointNear(texture[23], ring->texturePoint(theta2 + Pi * 23 / 24), 1e-12);
        run("delete -path " + std::string(born->path().c_str()));
    }
}

// Whatever "thickness" and "minStrangle" make of the threshold, only a real waist splits a
// ring: a round ring never, a figure of eight into a few rings, not twice as many every frame.
TEST_F(RingSplitTest, SplittingStaysBoundedWhateverTheThresholdSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double thickness, minStrangle;
    } settings[] = {{0.0, 1.0}, {-1.0, 1.0}, {1e-300, 1.0}, {5.0, 1e308}, {nan, 1.0}, {5.0, -1e308}};
    for (const auto& s : settings) {
        for (bool round : {true, false}) {
            std::list<DagNode*> rings;
            field->findChildrenByType("VortexRing", rings);
            for (DagNode* each : rings) run("delete -path " + std::string(each->path().c_str()));
            clock->setInt("f", 0);
            NVortexRing* r = newRing();
            if (round)
                makeCircle(r, Pnt3d(0, 0, 0), 1.0);
            else
                makeFigureOfEight(r);
            r->setDouble("ttd", 1e9);
            r->setDouble("thickness", s.thickness);
            r->setDouble("minStrangle", s.minStrangle);
            for (int f = 1; f <= 12; ++f) stepFrame(f);
            EXPECT_LE(ringCount(field), round ? 1 : 6) << s.thickness << " " << s.minStrangle;
        }
    }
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

    // A pinched ring among as many rings as splitting may make stays whole, and says so.
    ring->setDouble("thickness", 4.0);
    ring->setDouble("minStrangle", 1.5);
    makeFigureOfEight(ring);
    while (ringCount(field) < 256) newRing();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ring->splitIfStrangled(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Warning: :VortexSet0 holds 256 rings", 0), 0u);
    run("delete -path " + std::string(sibling(255)->path().c_str()));
    EXPECT_NE(ring->splitIfStrangled(), nullptr);
}

}  // namespace
