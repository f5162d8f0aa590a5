/*
 * Checks what a new ring is linked to, and the shape its harmonics give its samples, length and
 * bounding box. Also checks the ripple on its texture points, the presence envelope over its age,
 * and how counts that are out of range are handled.
 */
#include "RingFixture.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Angles.h"
#include "math/BBox3d.h"
#include "math/Pnt2d.h"

#include <cmath>

namespace {

using RingShapeTest = RingTest;

TEST_F(RingShapeTest, NewRingIsWiredToClockParentAndVortexSet) {
    NVortexRing* ring = newRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->path(), String(":VortexSet0:VortexRing0"));
    EXPECT_EQ(ring->plug("f")->inputNode(), clock);
    EXPECT_EQ(ring->plug("dt")->inputNode(), clock);
    EXPECT_EQ(ring->plug("renderIn")->inputNode(), field);
    EXPECT_EQ(ring->plug("g")->inputNode(), field);
    EXPECT_EQ(ring->getVec3d("g"), Vec3d(0, 0, -9.8));
    // The ring's plug count is pinned, so adding or removing a plug means changing this number.
    EXPECT_EQ(ring->dataBlock()->plugs().size(), 45u);
    EXPECT_TRUE(lastErrors.empty()) << lastErrors;
}

TEST_F(RingShapeTest, WithoutClockOrVortexSetTheRingIsMadeUnlinked) {
    run("delete -path :VortexSet0");
    run("delete -path :Clock0");
    NVortexRing* ring = newRing(":");
    ASSERT_NE(ring, nullptr);
    // With no clock or field to link to, f and g stay unconnected, and renderIn falls back to the
    // ring's parent, here the root.
    EXPECT_EQ(ring->plug("f")->input(), nullptr);
    EXPECT_EQ(ring->plug("g")->input(), nullptr);
    EXPECT_EQ(ring->plug("renderIn")->inputNode(), root);
}

TEST_F(RingShapeTest, HandMadeRingSitsAtTheOriginInAThicknessCube) {
    NVortexRing* ring = newRing();
    // With no harmonics set, every sample sits at the origin, and the box is that point grown by 5
    // each way.
    for (const Pnt3d& s : ring->getPnt3dArray("motionSamples")) EXPECT_EQ(s, Pnt3d(0, 0, 0));
    const BBox3d& box = *static_cast<const BBox3d*>(ring->data("bbox"));
    EXPECT_EQ(box, BBox3d(-5, -5, -5, 5, 5, 5));
    EXPECT_EQ(ring->length(), 0.0);
    ring->setDouble("t", 1.0);
    ring->setPnt3d("p", Pnt3d(0.5, 0, 0));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
}

TEST_F(RingShapeTest, EmittedCircleIsSampledAtEqualAngles) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(1, 2, 3), 1.0, Vec3d(0, 1, 0), Vec3d(0, 0, 1));
    const std::vector<Pnt3d>& samples = ring->getPnt3dArray("motionSamples");
    ASSERT_EQ(samples.size(), 12u);
    // Sample 0 lies at angle zero, at center + r ex. The 12 samples are 30 degrees apart.
    expectPointNear(samples[0], Pnt3d(1, 3, 3), 1e-12);
    expectPointNear(samples[3], Pnt3d(1, 2, 4), 1e-12);  // center + ey
    EXPECT_EQ(ring->getPnt3dArray("textureSamples").size(), 24u);
    // The length is twelve chords of 2 sin(π/12) each, about 6.21.
    EXPECT_NEAR(ring->length(), 12 * 2 * std::sin(Pi / 12), 1e-12);
    const BBox3d& box = *static_cast<const BBox3d*>(ring->data("bbox"));
    // The box is the samples' extent grown by 5: the samples span (1,1,2) to (1,3,4), giving
    // (-4,-4,-3) and (6,8,9).
    expectPointNear(box.lo, Pnt3d(-4, -4, -3), 1e-12);
    expectPointNear(box.hi, Pnt3d(6, 8, 9), 1e-12);
}

TEST_F(RingShapeTest, HarmonicsAddTwiceTheirAmplitudeAlongTheirAxis) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 2.0);
    ring->setPnt2dArray("cz", {Pnt2d(0, 0), Pnt2d(0.3, 0.25)});
    for (double theta : {0.0, 0.7, 2.5, 4.0}) {
        // The radius 2 is makeCircle's amplitude 1 doubled. The second cz harmonic, with phase 0.3
        // and amplitude 0.25, adds 0.5 cos(2θ − 0.3).
        const Pnt3d expected(2 * std::cos(theta), 2 * std::sin(theta), 0.5 * std::cos(2 * theta - 0.3));
        expectPointNear(ring->shapePoint(theta), expected, 1e-12);
    }
    ring->setInt("nbMotionHarmonics", 1);  // the second harmonic is no longer read
    EXPECT_NEAR(ring->shapePoint(0.7).z, 0.0, 1e-15);
}

TEST_F(RingShapeTest, HarmonicArraysShorterOrLongerThanTheCountAreReadSafely) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setPnt2dArray("cx", {});
    ring->setPnt2dArray("cy", {Pnt2d(Pi / 2, 0.5), Pnt2d(0, 0), Pnt2d(0, 0), Pnt2d(0, 0), Pnt2d(0, 0)});
    ring->setInt("nbMotionHarmonics", 2147483647);
    // cx is empty, so x is 0, and the remaining cy entries are zero. That gives y = 2·0.5·cos(θ −
    // π/2), which is 1 at θ = π/2, although the count asks for far more harmonics.
    expectPointNear(ring->shapePoint(Pi / 2), Pnt3d(0, 1, 0), 1e-12);
    ring->setInt("nbMotionSamples", -4);  // a damaged file
    EXPECT_TRUE(ring->getPnt3dArray("motionSamples").empty());
    // A negative sample count yields no samples, and the pinch pair falls back to (0, 0).
    EXPECT_EQ(ring->getIntArray("strangling"), (std::vector<int>{0, 0}));
}

TEST_F(RingShapeTest, RippleFollowsDirSpinAndFakeHarmonic) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setInt("fakeHarmonic", 2);
    ring->setDouble("fakeStrength", 0.1);
    ring->setVec3d("dir", Vec3d(0, 0, 1e-6));
    // A dir this short leaves the texture point exactly on the shape.
    expectPointNear(ring->texturePoint(0.4), ring->shapePoint(0.4), 0.0);
    ring->setVec3d("dir", Vec3d(0, 0, 0.5));
    // No spin: the ripple of order 3 is radial, 0.5 * 0.1 * 2 cos(3 theta).
    const double theta = 0.4, radius = 1 + 0.1 * std::cos(3 * theta);
    expectPointNear(ring->texturePoint(theta), Pnt3d(radius * std::cos(theta), radius * std::sin(theta), 0), 1e-12);
    // A quarter turn of spin points the ripple along -dir.
    ring->setDouble("spin", Pi / 2);
    expectPointNear(ring->texturePoint(theta),
                    Pnt3d(std::cos(theta), std::sin(theta), -0.1 * std::cos(3 * theta)), 1e-12);
    // Harmonic 0 turns the ripple off.
    ring->setInt("fakeHarmonic", 0);
    expectPointNear(ring->texturePoint(theta), ring->shapePoint(theta), 0.0);
}

TEST_F(RingShapeTest, PresenceFadesInHoldsAndFadesOut) {
    NVortexRing* ring = newRing();
    const struct {
        double t, presence;
    } cases[] = {{0.0, 0.0}, {0.1, 0.5}, {1.0, 1.0}, {7.5, 0.5}, {8.0, 0.0}, {9.0, 0.0}, {-1.0, 0.0},
                 {std::nan(""), 0.0}};
    // t = 0.1 is halfway through the fade-in and 7.5 halfway through the fade-out, which ends at
    // 8. Negative and NaN ages give 0.
    for (const auto& c : cases) {
        ring->setDouble("t", c.t);
        EXPECT_NEAR(ring->getDouble("presence"), c.presence, 1e-15) << "t = " << c.t;
    }
    ring->setDouble("t", 7.5);
    EXPECT_NEAR(ring->getDouble("presence"), 0.5, 1e-15);
    ring->setDouble("ttl", 7.25);  // not a dependency: the envelope waits for a change of t
    EXPECT_NEAR(ring->getDouble("presence"), 0.5, 1e-15);
}

// A count typed by hand sizes the sample arrays: it is bounded, and said so once.
TEST_F(RingShapeTest, SampleCountsAreBoundedWithOneWarningEach) {
    NVortexRing* ring = newRing();
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    for (const char* count : {"nbMotionSamples", "nbTextureSamples"}) {
        // The count is set before capture starts, so only warnings raised while computing the
        // samples are caught.
        run("set -path " + std::string(ring->path().c_str()) + "." + count + " -value 2147483647");
        const char* samples = count == std::string("nbMotionSamples") ? "motionSamples" : "textureSamples";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ring->getPnt3dArray(samples).size(), 1024u) << count;
        // Moving the center makes the samples recompute, and the capped size and the single
        // warning must hold across both computations.
        ring->setPnt3d("center", Pnt3d(0, 0, 1));
        EXPECT_EQ(ring->getPnt3dArray(samples).size(), 1024u) << count;
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, std::string("Warning: :VortexSet0:VortexRing0.") + count + " is 2147483647; 1024 is used.\n");
    }
}

}  // namespace
