// The vortex set's field cache over a scene with every kind of source that the direct sum adds
// (its own rings, plain, twisted and paddled; a ring path control with rings of its own; a wind;
// a noise node with live vortices): every leaf holds the direct sum at its position, and the
// same bits come out whatever the number of threads that fill it.
#include "RingSceneFixture.h"

#include "math/Pnt2d.h"
#include "math/TwistLog.h"
#include "sources/NNoiseGenerator.h"
#include "sources/PlugNoiseVortices.h"
#include "math/WorkerPool.h"
#include "vortex/FieldCacheFill.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FieldSnapshotSource.h"
#include "vortex/PlugOctree.h"
#include "vortex/SegmentKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

namespace {

class FieldCacheTest : public RingSceneTest {
protected:
    void SetUp() override {
        RingSceneTest::SetUp();
        set = node(":VortexSet0");
        // In a row, each reaching into its neighbours' leaves but not much further, so that
        // some tiles of the lattice meet only some of the rings.
        DagNode* plain = ringAt(set, Pnt3d(0, 0, 0));
        DagNode* twisted = ringAt(set, Pnt3d(1.6, 0.3, 0.2), Vec3d(0.3, 1, 0.2));
        twisted->setDouble("twist", 1.5);
        DagNode* paddled = ringAt(set, Pnt3d(-1.7, 0.4, -0.3), Vec3d(1, 0.2, 0));
        paddled->setDouble("paddleAmount", 0.8);
        paddled->setVec3d("paddle", Vec3d(0.6, -0.2, 0.4));
        DagNode* control = newControl();
        DagNode* carried = ringAt(control, Pnt3d(3.1, -0.4, 0.5));
        DagNode* carriedTwisted = ringAt(control, Pnt3d(-3.3, 0.1, 0.8), Vec3d(0, 1, 1));
        carriedTwisted->setDouble("twist", -2.0);
        DagNode* both = ringAt(set, Pnt3d(0.4, -1.2, -0.6), Vec3d(0.2, 0.3, 1));
        both->setDouble("twist", 0.9);
        both->setDouble("paddleAmount", -0.6);
        both->setVec3d("paddle", Vec3d(0.1, 0.5, -0.3));
        rings = {plain, twisted, paddled, carried, carriedTwisted, both};
        double thickness = 0.6;
        for (DagNode* ring : rings) {
            ring->setDouble("strength", 1.0);
            ring->setDouble("thickness", thickness);
            ring->setDouble("t", 1.0);  // full presence
            thickness += 0.2;
        }
        // Wide and thin: its segments are several kernel radii long, so each point visits only
        // the kernel points within its own reach.
        DagNode* stretched = ringAt(set, Pnt3d(0.2, 1.8, 0.3), Vec3d(0.1, 1, 0.1));
        stretched->setPnt2dArray("cx", {Pnt2d(0.0, 1.6), Pnt2d(0, 0)});
        stretched->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, 1.6), Pnt2d(0, 0)});
        stretched->setDouble("strength", 1.0);
        stretched->setDouble("twist", 0.5);
        stretched->setDouble("thickness", 0.3);
        stretched->setDouble("t", 1.0);
        rings.push_back(stretched);
        windOf(Vec3d(0.5, 0, 0.25));
        NNoiseGenerator::resetNoiseSeed();
        noise = run("new -type Noise -path :");
        ASSERT_NE(noise, nullptr);
        noise->setInt("mod", 1);
        noise->setDouble("radius", 0.7);
        for (int f = 1; f <= 6; ++f) {
            stepTo(f);
            noise->update("update");
        }
    }
    void TearDown() override {
        WorkerPool::shared().setThreadCount(0);
        for (SegmentKernel::Version version : SegmentKernel::Versions) SegmentKernel::use(version);
        FieldCacheFill::limitRingLists(FieldCacheFill::DefaultRingListLimit);
        RingSceneTest::TearDown();
    }

    // The cache laid and filled again for the scene as it stands.
    const TwistOctree& rebuiltCache() {
        set->plug("octree")->markDirty();
        return *static_cast<const TwistOctree*>(set->data("octree"));
    }
    static void collect(const ONode<TwistLog>* node, uint32_t bit, std::vector<const TwistOctree::Leaf*>& leaves) {
        const auto* inner = static_cast<const OInternal<TwistLog>*>(node);
        for (int i = 0; i < 8; ++i) {
            const ONode<TwistLog>* child = inner->child(i);
            if (!child) continue;
            if (bit > 1)
                collect(child, bit / 2, leaves);
            else
                leaves.push_back(static_cast<const TwistOctree::Leaf*>(child));
        }
    }
    static std::vector<const TwistOctree::Leaf*> leavesOf(const TwistOctree& octree) {
        std::vector<const TwistOctree::Leaf*> leaves;
        collect(&octree.root(), OctreeLattice::topLevel(octree.size()), leaves);
        return leaves;
    }
    TwistLog directSum(const Pnt3d& x) {
        set->setPnt3d("p", x);
        return set->getTwistLog("rlog");
    }
    // Every leaf within 1e-12 of the direct sum at its position, and many turned by the rings
    // (the wind alone turns nothing).
    void expectEveryLeafHoldsTheDirectSum(const TwistOctree& cache) {
        const std::vector<const TwistOctree::Leaf*> leaves = leavesOf(cache);
        ASSERT_GT(leaves.size(), 300u);
        int touchedByRings = 0;
        for (const TwistOctree::Leaf* leaf : leaves) {
            const TwistLog expected = directSum(leaf->position);
            double size = 0.0;
            for (double c : expected.c) size = std::max(size, std::fabs(c));
            for (int i = 0; i < 6; ++i)
                ASSERT_LE(std::fabs(leaf->value[i] - expected[i]), 1e-12 * size)
                    << "component " << i << " at " << leaf->position.x << " " << leaf->position.y << " "
                    << leaf->position.z;
            if (std::fabs(expected[0]) + std::fabs(expected[1]) + std::fabs(expected[2]) > 0.0) ++touchedByRings;
        }
        EXPECT_GT(touchedByRings, 100);
    }

    DagNode* set = nullptr;
    DagNode* noise = nullptr;
    std::vector<DagNode*> rings;
};

TEST_F(FieldCacheTest, EveryLeafHoldsTheDirectSumOfEverySourceKind) {
    // Each source is copied into the snapshot, none is asked leaf by leaf through its plugs.
    std::list<DagNode*> sources = *static_cast<const std::list<DagNode*>*>(set->data("nodeList"));
    sources.push_back(noise);
    ASSERT_EQ(sources.size(), 8u);  // five rings, the control, the wind, the noise
    for (DagNode* source : sources) {
        FieldSnapshot probe;
        auto* copyable = dynamic_cast<FieldSnapshotSource*>(source);
        ASSERT_NE(copyable, nullptr) << source->name().c_str();
        EXPECT_TRUE(copyable->appendToSnapshot(probe)) << source->name().c_str();
    }
    ASSERT_FALSE(static_cast<const PlugNoiseVortices::Vortices*>(noise->data("nv"))->empty());

    expectEveryLeafHoldsTheDirectSum(rebuiltCache());
}

TEST_F(FieldCacheTest, LeavesComeOutTheSameBitsOnAnyNumberOfThreads) {
    struct Snapshot {
        std::vector<Pnt3d> positions;
        std::vector<TwistLog> values;
    };
    auto fillWith = [this](int threads) {
        WorkerPool::shared().setThreadCount(threads);
        Snapshot s;
        for (const TwistOctree::Leaf* leaf : leavesOf(rebuiltCache())) {
            s.positions.push_back(leaf->position);
            s.values.push_back(leaf->value);
        }
        return s;
    };
    const Snapshot alone = fillWith(1);
    ASSERT_GT(alone.values.size(), 300u);
    for (int threads : {2, 3, 8}) {
        const Snapshot shared = fillWith(threads);
        ASSERT_EQ(shared.values.size(), alone.values.size()) << threads;
        EXPECT_EQ(shared.positions, alone.positions) << threads;
        EXPECT_EQ(std::memcmp(shared.values.data(), alone.values.data(), alone.values.size() * sizeof(TwistLog)), 0)
            << threads << " threads";
    }
}

// On the finest lattice the set allows, the leaves lie so far apart that the fill groups them in
// coarser tiles than usual: every leaf still holds the direct sum.
TEST_F(FieldCacheTest, LeavesOfAWideSparseLatticeHoldTheDirectSumToo) {
    set->setDouble("octreeResolution", 1e-4);
    const TwistOctree& cache = rebuiltCache();
    ASSERT_GT(cache.size(), 65535u);
    expectEveryLeafHoldsTheDirectSum(cache);
}

// Every version of the segment kernel that this processor runs fills the cache with the same
// bits, on one thread or several: a scene replays alike on any machine.
TEST_F(FieldCacheTest, LeavesComeOutTheSameBitsWithEveryKernelVersion) {
    auto fillWith = [this](SegmentKernel::Version version, int threads) {
        EXPECT_TRUE(SegmentKernel::use(version));
        WorkerPool::shared().setThreadCount(threads);
        std::vector<TwistLog> values;
        for (const TwistOctree::Leaf* leaf : leavesOf(rebuiltCache())) values.push_back(leaf->value);
        return values;
    };
    const std::vector<TwistLog> baseline = fillWith(SegmentKernel::Version::Baseline, 1);
    ASSERT_GT(baseline.size(), 300u);
    for (SegmentKernel::Version version : SegmentKernel::Versions) {
        if (!SegmentKernel::runs(version)) {
            std::printf("This processor does not run the %s version.\n", SegmentKernel::name(version));
            continue;
        }
        for (int threads : {1, 3}) {
            const std::vector<TwistLog> values = fillWith(version, threads);
            ASSERT_EQ(values.size(), baseline.size());
            EXPECT_EQ(std::memcmp(values.data(), baseline.data(), baseline.size() * sizeof(TwistLog)), 0)
                << SegmentKernel::name(version) << ", " << threads << " threads";
        }
    }
}

// Rings thick enough to meet every tile of a big lattice would make lists of rings per tile
// larger than the cache itself; past a bound every tile tests every ring, with the same bits.
TEST_F(FieldCacheTest, LeavesComeOutTheSameBitsWhenTheRingListsWouldGrowTooLong) {
    auto fill = [this](std::uint64_t limit) {
        FieldCacheFill::limitRingLists(limit);
        std::vector<TwistLog> values;
        for (const TwistOctree::Leaf* leaf : leavesOf(rebuiltCache())) values.push_back(leaf->value);
        return values;
    };
    for (int threads : {1, 3}) {
        WorkerPool::shared().setThreadCount(threads);
        const std::vector<TwistLog> listed = fill(FieldCacheFill::DefaultRingListLimit);
        ASSERT_GT(listed.size(), 300u);
        for (std::uint64_t limit : {std::uint64_t(0), std::uint64_t(40)}) {
            const std::vector<TwistLog> unlisted = fill(limit);
            ASSERT_EQ(unlisted.size(), listed.size());
            EXPECT_EQ(std::memcmp(unlisted.data(), listed.data(), listed.size() * sizeof(TwistLog)), 0)
                << limit << " entries, " << threads << " threads";
        }
    }
}

}  // namespace
