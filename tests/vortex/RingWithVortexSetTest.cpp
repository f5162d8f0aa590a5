#include "RingFixture.h"
#include "support/TextLines.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "math/BBox3d.h"
#include "math/Pnt2d.h"
#include "math/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <string>
#include <vector>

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

// A ring far away makes the scene too wide for a lattice of the cache's cell size (at 0.25, wider
// than 2^30 cells). The cache then covers where most of the field is asked for and the field
// beyond it is summed directly: both rings move as each would alone, and one Warning line says
// so, not an Error at every frame.
class FarRingTest : public RingWithVortexSetTest {
protected:
    static constexpr int Frames = 4;
    static constexpr double FarX = 2.7e8;
    // A ring moves about 0.19 a frame. The field at a site off the lattice is the direct sum, on it
    // the lattice's blend, whose lattice lies elsewhere than the ring's own alone: they differ by
    // well under a hundredth in four frames.
    static constexpr double Close = 1e-2;

    NVortexRing* ringAt(const Pnt3d& center) {
        NVortexRing* ring = newRing();
        if (ring == nullptr) return nullptr;
        makeCircle(ring, center, 1.0);
        ring->setBool("split", false);
        return ring;
    }
    // The centre of each ring after each frame, ring after ring.
    std::vector<Pnt3d> play(const std::vector<NVortexRing*>& rings) {
        std::vector<Pnt3d> centres;
        for (int f = 1; f <= Frames; ++f) {
            clock->setInt("f", f);
            vortexSet->update("update");
            for (NVortexRing* ring : rings) centres.push_back(ring->getPnt3d("center"));
        }
        return centres;
    }
    void removeRings() {
        std::list<DagNode*> rings;
        vortexSet->findChildrenByType("VortexRing", rings);
        for (DagNode* ring : rings) run("delete -path " + std::string(ring->path().c_str()));
        clock->setInt("f", 0);
        vortexSet->update("update");
        // The cache laid over what is left, which fits.
        vortexSet->setPnt3d("poctree", Pnt3d(1, 2, 3));
        vortexSet->getTwistLog("rlogOctree");
    }
};

TEST_F(FarRingTest, BothRingsMoveAsAloneAndOneWarningSaysTheCacheCoversPartOfTheScene) {
    const std::vector<Pnt3d> near = play({ringAt(Pnt3d(0, 0, 0))});
    removeRings();
    const std::vector<Pnt3d> far = play({ringAt(Pnt3d(FarX, 0, 0))});
    removeRings();
    for (int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool::shared().setThreadCount(threads);
        NVortexRing* nearRing = ringAt(Pnt3d(0, 0, 0));
        NVortexRing* farRing = ringAt(Pnt3d(FarX, 0, 0));
        ASSERT_NE(farRing, nullptr);
        ::testing::internal::CaptureStderr();
        const std::vector<Pnt3d> both = play({nearRing, farRing});
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesStartingWith(errors, "Warning: "), 1) << errors;
        EXPECT_EQ(linesStartingWith(errors, "Error: "), 0) << errors;
        ASSERT_EQ(both.size(), std::size_t(2 * Frames));
        for (int f = 0; f < Frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            expectPointNear(both[std::size_t(2 * f)], near[std::size_t(f)], Close);
            expectPointNear(both[std::size_t(2 * f + 1)], far[std::size_t(f)], Close);
        }
        EXPECT_GT(both[std::size_t(2 * Frames - 2)].z, 0.1) << "the ring near the origin stood still";
        // The cached field near the origin, at one of the near ring's samples.
        vortexSet->setPnt3d("poctree", nearRing->getPnt3dArray("motionSamples").front());
        const TwistLog field = vortexSet->getTwistLog("rlogOctree");
        EXPECT_GT(std::fabs(field[3]) + std::fabs(field[4]) + std::fabs(field[5]), 0.0);
        removeRings();
    }
    WorkerPool::shared().setThreadCount(0);
}

// Rings at either end of the numbers, each small: the sites' box is finite, but its side is not.
// The cache is then laid as for a scene too wide, not refused at every frame.
TEST_F(FarRingTest, SitesWhoseBoxSideOverflowsLayTheWidestLattice) {
    const std::vector<Pnt3d> near = play({ringAt(Pnt3d(0, 0, 0))});
    removeRings();
    NVortexRing* nearRing = ringAt(Pnt3d(0, 0, 0));
    ASSERT_NE(ringAt(Pnt3d(-1e308, 0, 0)), nullptr);
    ASSERT_NE(ringAt(Pnt3d(1e308, 0, 0)), nullptr);
    ::testing::internal::CaptureStderr();
    const std::vector<Pnt3d> withFarOnes = play({nearRing});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesStartingWith(errors, "Warning: "), 1) << errors;
    EXPECT_EQ(linesStartingWith(errors, "Error: "), 0) << errors;
    for (int f = 0; f < Frames; ++f) expectPointNear(withFarOnes[std::size_t(f)], near[std::size_t(f)], Close);
    removeRings();
}

// A ring the cache cannot hold (samples that are not finite, or spread wider than the widest
// lattice) is left out of it, said once: the rings near the origin move exactly as without it,
// on any number of threads.
class BrokenRingTest : public FarRingTest {
protected:
    // The centres, spins (turned by the field's Jacobian at each sample) and motion samples of the
    // rings after each frame, ring after ring.
    std::vector<Pnt3d> states(const std::vector<NVortexRing*>& rings) {
        std::vector<Pnt3d> points;
        for (int f = 1; f <= Frames; ++f) {
            clock->setInt("f", f);
            vortexSet->update("update");
            for (NVortexRing* ring : rings) {
                points.push_back(ring->getPnt3d("center"));
                points.push_back(Pnt3d(ring->getDouble("spin"), 0, 0));
                for (const Pnt3d& p : ring->getPnt3dArray("motionSamples")) points.push_back(p);
            }
        }
        return points;
    }
    std::vector<NVortexRing*> nearRings() {
        return {ringAt(Pnt3d(0, 0, 0)), ringAt(Pnt3d(0.6, 0.2, 0.4))};
    }
    static bool sameValues(const std::vector<Pnt3d>& a, const std::vector<Pnt3d>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
};

TEST_F(BrokenRingTest, TheRingsNearTheOriginMoveExactlyAsWithoutIt) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Pnt3d center;
        double radius;
    } cases[] = {
        {"centre at infinity", Pnt3d(inf, 0, 0), 1.0},
        {"centre not a number", Pnt3d(std::nan(""), 0, 0), 1.0},
        {"1e308 across", Pnt3d(0, 0, 5), 1e308},
        {"wider than the widest lattice", Pnt3d(0, 0, 5), 1e9},
    };
    const std::vector<Pnt3d> alone = states(nearRings());
    removeRings();
    for (const auto& c : cases)
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            WorkerPool::shared().setThreadCount(threads);
            const std::vector<NVortexRing*> near = nearRings();
            NVortexRing* broken = ringAt(c.center);
            ASSERT_NE(broken, nullptr);
            makeCircle(broken, c.center, c.radius);
            ::testing::internal::CaptureStderr();
            const std::vector<Pnt3d> withBroken = states(near);
            const std::string errors = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(linesStartingWith(errors, "Warning: "), 1) << errors;
            EXPECT_NE(errors.find(std::string("Warning: ") + broken->path().c_str() + "."), std::string::npos)
                << errors;
            EXPECT_EQ(linesStartingWith(errors, "Error: "), 0) << errors;
            EXPECT_TRUE(sameValues(withBroken, alone));
            // Where the cache does not reach, the broken ring's own place included, the field is
            // the direct sum.
            const Pnt3d there = broken->getPnt3dArray("motionSamples").front();
            vortexSet->setPnt3d("poctree", there);
            vortexSet->setPnt3d("p", there);
            EXPECT_EQ(vortexSet->getTwistLog("rlogOctree"), vortexSet->getTwistLog("rlog"));
            removeRings();
        }
    WorkerPool::shared().setThreadCount(0);
}

TEST_F(BrokenRingTest, TheWarningComesAgainOnlyAfterTheRingWasSoundInBetween) {
    nearRings();
    NVortexRing* ring = ringAt(Pnt3d(3, 0, 0));
    ASSERT_NE(ring, nullptr);
    const std::string named = std::string("Warning: ") + ring->path().c_str() + ".";
    auto warningsOver = [&](double centreX) {
        ring->setPnt3d("center", Pnt3d(centreX, 0, 0));
        ::testing::internal::CaptureStderr();
        states({});
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesStartingWith(errors, "Error: "), 0) << errors;
        int count = 0;
        for (std::size_t at = errors.find(named); at != std::string::npos; at = errors.find(named, at + 1)) ++count;
        return count;
    };
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(warningsOver(inf), 1);
    EXPECT_EQ(warningsOver(inf), 0);
    EXPECT_EQ(warningsOver(3.0), 0);
    EXPECT_EQ(warningsOver(inf), 1);
    removeRings();
}


// Rings close enough to carry one another: tilted circles, some warm, some with a paddle, some
// rippled, and two figures of eight that pinch and split at the first frame, the first ring
// among them.
class RingsOfOneSetTest : public RingWithVortexSetTest {
protected:
    static constexpr int Rings = 16;
    static constexpr int Frames = 3;

    void makeRings() {
        for (int i = 0; i < Rings; ++i) {
            NVortexRing* ring = newRing();
            ASSERT_NE(ring, nullptr) << lastErrors;
            const double a = 0.7 * i, r = 0.8 * (1 + i % 3);
            makeCircle(ring, Pnt3d(r * std::cos(a), r * std::sin(a), 0.3 * i), 0.6 + 0.05 * (i % 4), Vec3d(1, 0, 0),
                       Vec3d(0, std::cos(0.3 * i), std::sin(0.3 * i)));
            if (i % 8 == 0) makeFigureOfEight(ring);
            else ring->setDouble("thickness", 1.0);
            ring->setDouble("ttl", 1e9);
            ring->setDouble("ttd", 1e9);
            if (i % 5 == 1) ring->setDouble("temperature", 0.5);
            if (i % 5 == 2) {
                ring->setVec3d("paddle", Vec3d(0.2, 0.0, 0.1));
                ring->setDouble("paddleAmount", 1.0);
            }
            if (i % 4 == 3) {
                ring->setInt("fakeHarmonic", 3);
                ring->setDouble("fakeStrength", 0.2);
            }
            // No ring comes or goes: only the new link changes the scene.
            if (linked) ring->setBool("split", false);
        }
    }
    // x = 4 cos(theta), y = 2 sin(2 theta): its samples a quarter and three quarters of the way
    // round meet at a waist 0.3 wide, well within the reach of a ring 5 thick.
    static void makeFigureOfEight(NVortexRing* ring) {
        ring->setPnt2dArray("cx", {Pnt2d(0, 2), Pnt2d(0, 0)});
        ring->setPnt2dArray("cy", {Pnt2d(0, 0), Pnt2d(1.5707963267948966, 1)});
        ring->setPnt2dArray("cz", {Pnt2d(1.5707963267948966, 0.075), Pnt2d(0, 0)});
    }
    bool linked = false;

    void removeRings() {
        for (DagNode* ring : rings()) run("delete -path " + std::string(ring->path().c_str()));
        DagNode::counterRegistry().erase(DagNode::typeIdOf("VortexRing"));
        clock->setInt("f", 0);
    }
    std::vector<DagNode*> rings() {
        std::list<DagNode*> found;
        vortexSet->findChildrenByType("VortexRing", found);
        return std::vector<DagNode*>(found.begin(), found.end());
    }
    // The bits of every ring's state after each frame, ring after ring, and of the total query.
    using Bits = std::vector<std::vector<std::uint64_t>>;
    std::vector<std::uint64_t> stateBits() {
        std::vector<double> values;
        auto add = [&values](const auto& x, int n) {
            for (int i = 0; i < n; ++i) values.push_back(x[i]);
        };
        for (DagNode* ring : rings()) {
            for (const char* points : {"motionSamples", "textureSamples"})
                for (const Pnt3d& p : ring->getPnt3dArray(points)) add(p, 3);
            for (const char* harmonics : {"cx", "cy", "cz"})
                for (const Pnt2d& h : ring->getPnt2dArray(harmonics)) add(h, 2);
            for (const char* vector : {"ex", "ey", "ez", "dir", "paddle"}) add(ring->getVec3d(vector), 3);
            add(ring->getPnt3d("center"), 3);
            for (const char* value : {"spin", "strength", "temperature", "t", "oldLength", "paddleAmount"})
                values.push_back(ring->getDouble(value));
        }
        // The total query is left as the rings' motions through its plugs leave it.
        add(vortexSet->getPnt3d("ptotal"), 3);
        add(vortexSet->getTwistLog("rlogTotal"), 6);
        std::vector<std::uint64_t> bits(values.size());
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
        return bits;
    }
    // Frames stepped by the set on that many threads; or, with none, each ring stepped through
    // its own "update", one after the other in the set's order, as a ring steps on its own.
    static constexpr int OneAfterAnother = 0;
    Bits play(int threads) {
        WorkerPool::shared().setThreadCount(std::max(threads, 1));
        removeRings();
        makeRings();
        Bits frames;
        for (int f = 1; f <= Frames; ++f) {
            if (linked && f == 2) DagNode::connect(rings()[1], "center", rings()[2], "center");
            clock->setInt("f", f);
            if (threads == OneAfterAnother)
                for (DagNode* ring : rings()) ring->update("update");
            else
                vortexSet->update("update");
            frames.push_back(stateBits());
        }
        WorkerPool::shared().setThreadCount(0);
        return frames;
    }
    void expectSameFrames(const Bits& actual, const Bits& expected, const char* what) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t f = 0; f < expected.size(); ++f)
            ASSERT_TRUE(actual[f] == expected[f]) << what << ": frame " << f + 1 << " differs first";
    }
};

TEST_F(RingsOfOneSetTest, RingsStepAsOneAfterAnotherWithTheSameBitsOnAnyNumberOfThreads) {
    const Bits alone = play(OneAfterAnother);
    EXPECT_GT(rings().size(), std::size_t(Rings)) << "no ring split";
    for (int threads : {1, 3, 8}) {
        const std::string what = std::to_string(threads) + " threads";
        expectSameFrames(play(threads), alone, what.c_str());
    }
}

// A step stores the samples of the shape it fits and their box, as the plugs would compute them
// afterwards (the ripple turned by the spin and the axis the step leaves).
TEST_F(RingsOfOneSetTest, AStepLeavesTheSamplesOfTheShapeItFits) {
    play(3);
    for (DagNode* ring : rings()) {
        Plug* box = ring->plug("bbox");
        const BBox3d stored = *static_cast<const BBox3d*>(box->data());
        box->markDirty();
        const BBox3d& computed = *static_cast<const BBox3d*>(box->data());
        EXPECT_EQ(std::memcmp(&computed, &stored, sizeof(BBox3d)), 0) << ring->name().c_str() << ".bbox";
    }
    for (DagNode* ring : rings())
        for (const char* name : {"motionSamples", "textureSamples"}) {
            Plug* samples = ring->plug(name);
            ASSERT_FALSE(samples->isDirty());
            const std::vector<Pnt3d> stored = samples->getPnt3dArray();
            samples->markDirty();
            const std::vector<Pnt3d>& computed = samples->getPnt3dArray();
            ASSERT_EQ(computed.size(), stored.size());
            EXPECT_EQ(std::memcmp(computed.data(), stored.data(), stored.size() * sizeof(Pnt3d)), 0)
                << ring->name().c_str() << "." << name;
        }
}

// A ring that takes its centre from another's (from the second frame on) follows it as the
// other's step leaves it: the set then steps its rings one after the other.
TEST_F(RingsOfOneSetTest, ARingLinkedToAnotherStepsAfterIt) {
    linked = true;
    expectSameFrames(play(3), play(OneAfterAnother), "linked rings");
}

}  // namespace
