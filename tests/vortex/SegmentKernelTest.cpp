// The segment kernel in every version this processor runs: each point's sum comes out the same
// bits whatever the version, whatever the other points of its batch, for rings of every kind
// the fill meets (plain, twisted, paddled, stretched far beyond their reach, broken, grouped).
#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "math/WorkerPool.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/SegmentKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct RingSpec {
    Pnt3d centre;
    double radius;
    Vec3d normal;
    int samples;
    double thickness;
    double twist;
    double paddleAmount;
    bool broken;
};

std::vector<Pnt3d> circle(const RingSpec& spec) {
    const Vec3d n = spec.normal.normalized();
    Vec3d u = n.cross(Vec3d(0, 0, 1));
    if (u.length2() < 1e-12) u = Vec3d(1, 0, 0);
    u.normalize();
    const Vec3d v = n.cross(u);
    std::vector<Pnt3d> points;
    for (int i = 0; i < spec.samples; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / spec.samples;
        points.push_back(spec.centre + u * (spec.radius * std::cos(a)) + v * (spec.radius * std::sin(a)));
    }
    if (spec.broken) points[1].y = std::numeric_limits<double>::quiet_NaN();
    return points;
}

class SegmentKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const RingSpec specs[] = {
            {Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1), 24, 0.8, 0.0, 0.0, false},            // plain
            {Pnt3d(1.2, 0.3, -0.2), 0.7, Vec3d(0.3, 1, 0.2), 24, 0.6, 1.5, 0.0, false},  // twisted
            {Pnt3d(-1.1, 0.4, 0.3), 0.9, Vec3d(1, 0.2, 0), 24, 1.0, 0.0, 0.8, false},    // paddled
            {Pnt3d(0.2, 1.3, 0.1), 1.6, Vec3d(0.1, 1, 0.1), 7, 0.3, 0.5, 0.0, false},    // stretched
            {Pnt3d(0.5, -1.0, 0.6), 0.6, Vec3d(0, 1, 1), 12, 0.7, 0.0, 0.0, true},       // broken
        };
        for (const RingSpec& spec : specs) samples.push_back(circle(spec));
        for (std::size_t r = 0; r < std::size(specs); ++r) {
            const RingSpec& spec = specs[r];
            FieldSnapshot::RingField field;
            BBox3d box(spec.centre, spec.centre);
            for (const Pnt3d& p : samples[r])
                if (p.isFinite()) box.unite(BBox3d(p, p));
            const Vec3d grow(spec.thickness, spec.thickness, spec.thickness);
            field.box = BBox3d(box.lo - grow, box.hi + grow);
            field.samples = &samples[r];
            field.strength = 1.0 + 0.25 * r;
            field.twist = spec.twist;
            field.paddleAmount = spec.paddleAmount;
            field.paddle = Vec3d(0.6, -0.2, 0.4);
            field.thickness = spec.thickness;
            field.dir = spec.normal.normalized();
            field.presence = 0.9;
            fields.push_back(field);
        }
        copyInto(snapshot);

        // Points all over the rings, and on their samples and chords' midpoints, where the
        // projection onto a segment reaches its ends.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(-2.2, 2.2);
        for (int i = 0; i < 3000; ++i) points.push_back(Pnt3d(coordinate(random), coordinate(random), coordinate(random)));
        for (const std::vector<Pnt3d>& ring : samples)
            for (std::size_t i = 0; i < ring.size(); ++i) {
                points.push_back(ring[i]);
                points.push_back(ring[i] + (ring[(i + 1) % ring.size()] - ring[i]) * 0.5);
            }
    }
    void TearDown() override {
        for (SegmentKernel::Version v : SegmentKernel::Versions) SegmentKernel::use(v);
    }

    // The rings, the last two as a ring path control's, and a wind; a ring added after
    // beforeGroup is rolled back (a control that failed half way).
    void copyInto(FieldSnapshot& s, const FieldSnapshot::RingField* beforeGroup = nullptr) {
        for (std::size_t r = 0; r < fields.size(); ++r) {
            if (r == 3 && beforeGroup) {
                const FieldSnapshot::Mark mark = s.mark();
                s.beginGroup();
                s.addRing(*beforeGroup);
                s.rollBack(mark);
            }
            if (r == 3) s.beginGroup();
            s.addRing(fields[r]);
        }
        s.endGroup();
        s.addConstant(TwistLog(0, 0, 0, 0.5, 0, 0.25));
        s.ringsMeeting(Pnt3d(-10, -10, -10), Pnt3d(10, 10, 10), candidates);
        s.plan(candidates, steps);
    }

    // The sum at every point, the points taken a batch at a time in the given order.
    std::vector<TwistLog> sums(const std::vector<int>& order) const { return sums(snapshot, order); }
    std::vector<TwistLog> sums(const FieldSnapshot& snapshot, const std::vector<int>& order) const {
        const SegmentKernel::Choice kernel = SegmentKernel::chosen();
        std::vector<TwistLog> result(points.size());
        for (std::size_t first = 0; first < order.size(); first += kernel.lanes) {
            FieldSnapshot::Points batch;
            int index[SegmentKernel::MaxLanes];
            for (int l = 0; l < kernel.lanes; ++l) {
                index[l] = order[std::min(first + l, order.size() - 1)];
                batch.x[l] = points[index[l]].x;
                batch.y[l] = points[index[l]].y;
                batch.z[l] = points[index[l]].z;
            }
            FieldSnapshot::Twists out;
            snapshot.sum(kernel, batch, steps, candidates, nullptr, out);
            for (int l = 0; l < kernel.lanes && first + l < order.size(); ++l)
                result[index[l]] = TwistLog(out.c[0][l], out.c[1][l], out.c[2][l], out.c[3][l], out.c[4][l], out.c[5][l]);
        }
        return result;
    }

    std::vector<std::vector<Pnt3d>> samples;
    std::vector<FieldSnapshot::RingField> fields;
    FieldSnapshot snapshot;
    std::vector<int> candidates;
    std::vector<FieldSnapshot::PlanStep> steps;
    std::vector<Pnt3d> points;
};

TEST_F(SegmentKernelTest, EveryVersionGivesEveryPointTheSameBitsInAnyBatch) {
    std::vector<int> inOrder(points.size());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    std::vector<int> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));

    ASSERT_TRUE(SegmentKernel::use(SegmentKernel::Version::Baseline));
    const std::vector<TwistLog> reference = sums(inOrder);
    int reached = 0, swirled = 0;
    for (const TwistLog& t : reference) {
        ASSERT_TRUE(t.isFinite());
        if (t.c[3] != 0.5) ++reached;
        if (t.c[0] != 0.0) ++swirled;
    }
    EXPECT_GT(reached, 1000);
    EXPECT_GT(swirled, 100);

    int versions = 0;
    for (SegmentKernel::Version v : SegmentKernel::Versions) {
        if (!SegmentKernel::use(v)) {
            std::printf("This processor does not run the %s version.\n", SegmentKernel::name(v));
            continue;
        }
        ++versions;
        EXPECT_EQ(SegmentKernel::chosen().version, v);
        for (const std::vector<int>* order : {&inOrder, &shuffled}) {
            const std::vector<TwistLog> got = sums(*order);
            for (std::size_t i = 0; i < points.size(); ++i)
                ASSERT_EQ(std::memcmp(&got[i], &reference[i], sizeof(TwistLog)), 0)
                    << SegmentKernel::name(v) << (order == &shuffled ? ", shuffled" : "") << ", point " << i;
        }
    }
    EXPECT_GE(versions, 1);
}

// Segments worked out on the pool after the rings were copied are those addRing works out at
// once, a ring rolled back on the way leaving no trace.
TEST_F(SegmentKernelTest, SegmentsDeferredToThePoolSumAsThoseAddedAtOnce) {
    std::vector<int> inOrder(points.size());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    const std::vector<TwistLog> reference = sums(inOrder);
    std::vector<Pnt3d> failed(40, Pnt3d(0.1, 0.2, 0.3));
    for (std::size_t i = 0; i < failed.size(); ++i) failed[i].x += 0.05 * double(i);
    FieldSnapshot::RingField extra = fields[0];
    extra.samples = &failed;
    extra.strength = 9.0;
    FieldSnapshot deferred;
    deferred.deferSegments();
    copyInto(deferred, &extra);
    deferred.fillDeferredSegments(WorkerPool::shared());
    const std::vector<TwistLog> got = sums(deferred, inOrder);
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(std::memcmp(&got[i], &reference[i], sizeof(TwistLog)), 0) << "point " << i;
}

TEST_F(SegmentKernelTest, AVersionTheProcessorDoesNotRunIsRefusedAndTheChoiceKept) {
    ASSERT_TRUE(SegmentKernel::use(SegmentKernel::Version::Baseline));
    for (SegmentKernel::Version v : SegmentKernel::Versions) {
        const bool runs = SegmentKernel::runs(v);
        const SegmentKernel::Version before = SegmentKernel::chosen().version;
        EXPECT_EQ(SegmentKernel::use(v), runs);
        EXPECT_EQ(SegmentKernel::chosen().version, runs ? v : before);
        EXPECT_EQ(SegmentKernel::chosen().lanes, SegmentKernel::chosen().version == SegmentKernel::Version::AVX512 ? 8 : 4);
    }
    EXPECT_TRUE(SegmentKernel::runs(SegmentKernel::Version::Baseline));
}

// The faster versions are built for the instruction set levels x86-64-v3 and x86-64-v4: the
// processor runs one exactly when it has the level, as GCC's own check of the level sees it.
TEST_F(SegmentKernelTest, AVersionRunsExactlyWhereTheProcessorHasItsLevel) {
#if defined(__clang__)
    GTEST_SKIP() << "clang checks no instruction set levels";
#else
    EXPECT_EQ(SegmentKernel::runs(SegmentKernel::Version::AVX2), __builtin_cpu_supports("x86-64-v3") != 0);
    EXPECT_EQ(SegmentKernel::runs(SegmentKernel::Version::AVX512), __builtin_cpu_supports("x86-64-v4") != 0);
#endif
}

}  // namespace
