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
    // Scaled by size about its centre.
    static void makeFigureOfEight(NVortexRing* r, double phase = 0.0, double size = 1.0) {
        makeCircle(r, Pnt3d(0, 0, 0), 0.0);
        r->setPnt2dArray("cx", {Pnt2d(phase, 2 * size), Pnt2d(0, 0)});
        r->setPnt2dArray("cy", {Pnt2d(0, 0), Pnt2d(HalfPi + 2 * phase, size)});
        r->setPnt2dArray("cz", {Pnt2d(HalfPi + phase, 0.075 * size), Pnt2d(0, 0)});
    }
    // x = 2 cos(theta), y = sin(theta) + 0.3 sin(3 theta): a peanut whose waist, between the
    // samples a quarter and three quarters of the way round, is 1.4 wide; its 12 motion samples
    // run 10.37 round.
    static void makePeanut(NVortexRing* r) {
        makeCircle(r, Pnt3d(0, 0, 0), 0.0);
        r->setInt("nbMotionHarmonics", 3);
        r->setPnt2dArray("cx", {Pnt2d(0, 1), Pnt2d(0, 0), Pnt2d(0, 0)});
        r->setPnt2dArray("cy", {Pnt2d(HalfPi, 0.5), Pnt2d(0, 0), Pnt2d(HalfPi, 0.15)});
        r->setPnt2dArray("cz", {Pnt2d(0, 0), Pnt2d(0, 0), Pnt2d(0, 0)});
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

// The rule users steer with "thickness" and "minStrangle": a ring splits when its pinch, measured
// on the shape, is narrower than 2 minStrangle / thickness and the ring is longer than its
// thickness.
TEST_F(RingSplitTest, ARingSplitsWhenItsPinchIsWithinReachAndItIsLongerThanItsThickness) {
    const struct {
        bool peanut;
        double thickness, minStrangle;
        bool splits;
    } cases[] = {
        {false, 1.0, 1.0, true},    // pinch 2 < 4, length 6.21 > 1
        {false, 5.0, 1.0, false},   // pinch 2 > 0.16
        {false, 7.0, 10.0, false},  // pinch 2 < 8.16, but length 6.21 < 7
        {true, 1.0, 1.0, true},     // pinch 1.96 < 4, length 10.37 > 1
        {true, 1.0, 0.69, false},   // pinch 1.96 > 1.9044
        {true, 10.5, 10.0, false},  // pinch 1.96 < 3.63, but length 10.37 < 10.5
    };
    for (const auto& c : cases) {
        NVortexRing* r = newRing();
        if (c.peanut)
            makePeanut(r);
        else
            makeCircle(r, Pnt3d(0, 0, 0), 1.0);
        r->setDouble("thickness", c.thickness);
        r->setDouble("minStrangle", c.minStrangle);
        const std::string what = std::string(c.peanut ? "peanut " : "circle ") + std::to_string(c.thickness) + " " +
                                 std::to_string(c.minStrangle);
        DagNode* born = r->splitIfStrangled();
        EXPECT_EQ(born != nullptr, c.splits) << what;
        if (born) run("delete -path " + std::string(born->path().c_str()));
        run("delete -path " + std::string(r->path().c_str()));
    }
    makePeanut(ring);
    EXPECT_EQ(ring->getIntArray("strangling"), (std::vector<int>{3, 9}));
    EXPECT_NEAR(ring->length(), 10.37, 0.005);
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

// A thickness that is no length (which made rings double every frame: the threshold is then
// infinite or undefined, and every ring is longer than it) splits no ring. A threshold that
// reaches any pinch splits rings while they are longer than their thickness; the splitting
// settles within a few frames, far below the cap, and makes no ring of no length.
// Past the most rings under one parent none of them splits any more: said once for the parent,
// however its count of rings goes on changing.
TEST_F(RingSplitTest, PastTheMostRingsNoneSplitsAndThatIsSaidOnce) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("thickness", 1.0);
    ring->setDouble("minStrangle", 1.0);
    while (ringCount(field) < 256) newRing();
    std::string told;
    for (int more = 0; more < 3; ++more) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ring->splitIfStrangled(), nullptr) << more;
        told += ::testing::internal::GetCapturedStderr();
        newRing();
    }
    EXPECT_EQ(told, "Warning: " + std::string(field->path().c_str()) +
                        " holds 256 rings or more; none of them splits any more.\n");
    EXPECT_EQ(ringCount(field), 259);
}

TEST_F(RingSplitTest, SplittingSettlesWhateverTheThresholdSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double thickness, minStrangle;
        bool splits;
    } settings[] = {{0.0, 1.0, false}, {-1.0, 1.0, false}, {nan, 1.0, false},
                    {inf, 1.0, false}, {5.0, 1e308, true},  {5.0, -1e308, true}};
    for (const auto& s : settings) {
        for (bool round : {true, false}) {
            const std::string what = ::testing::PrintToString(s.thickness) + " " +
                                     ::testing::PrintToString(s.minStrangle) + (round ? " round" : " eight");
            std::list<DagNode*> rings;
            field->findChildrenByType("VortexRing", rings);
            for (DagNode* each : rings) run("delete -path " + std::string(each->path().c_str()));
            clock->setInt("f", 0);
            NVortexRing* r = newRing();
            if (round)
                makeCircle(r, Pnt3d(0, 0, 0), 1.0);
            else
                makeFigureOfEight(r);
            r->setDouble("strength", 0.0);  // the shapes stay as the splits leave them
            r->setDouble("ttd", 1e9);
            r->setDouble("thickness", s.thickness);
            r->setDouble("minStrangle", s.minStrangle);
            for (int f = 1; f <= 12; ++f) stepFrame(f);
            const int settled = ringCount(field);
            for (int f = 13; f <= 16; ++f) stepFrame(f);
            if (!s.splits) {
                EXPECT_EQ(ringCount(field), 1) << what;
                continue;
            }
            EXPECT_GT(settled, 1) << what;
            EXPECT_LT(settled, 16) << what;
            EXPECT_EQ(ringCount(field), settled) << what;
            for (int i = 0; i < ringCount(field); ++i) EXPECT_GT(sibling(i)->length(), 0.0) << what << " " << i;
        }
    }
}

// A split that could only copy the ring is refused: one whose pinch pair lies at one point (a
// sample paired with itself, as the search gives for fewer than four samples) and one whose ring
// is too short, for the size of its coordinates, to be halved. Smallness alone is no reason:
// the same small ring about the origin splits.
TEST_F(RingSplitTest, ASplitThatCouldOnlyCopyTheRingIsRefused) {
    const double tiny = 1e-12;
    const struct {
        const char* what;
        int motionSamples;
        std::vector<int> pair;  // empty: as the search finds it
        double size;
        Pnt3d center;
        double thickness;
        bool splits;
    } cases[] = {
        {"a pair set at one sample", 12, {3, 3}, 1.0, Pnt3d(0, 0, 0), 2.0, false},
        {"three samples", 3, {}, 1.0, Pnt3d(0, 0, 0), 0.1, false},
        {"too short to halve", 12, {}, tiny, Pnt3d(1, 0, 0), 1e-300, false},
        {"small about the origin", 12, {}, tiny, Pnt3d(0, 0, 0), 1e-300, true},
    };
    for (const auto& c : cases) {
        NVortexRing* r = newRing();
        makeFigureOfEight(r, 0.0, c.size);
        r->setPnt3d("center", c.center);
        r->setInt("nbMotionSamples", c.motionSamples);
        r->setDouble("thickness", c.thickness);
        r->setDouble("minStrangle", 1.5);
        r->getIntArray("strangling");
        if (!c.pair.empty()) r->setIntArray("strangling", c.pair);
        DagNode* born = r->splitIfStrangled();
        EXPECT_EQ(born != nullptr, c.splits) << c.what;
        if (born) run("delete -path " + std::string(born->path().c_str()));
        run("delete -path " + std::string(r->path().c_str()));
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
