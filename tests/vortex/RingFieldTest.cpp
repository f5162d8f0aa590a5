#include "RingFixture.h"

#include "math/Pnt2d.h"
#include "math/SmoothKernel.h"

#include <cmath>
#include <limits>

namespace {

// A unit circle about the origin in the xy plane, counter-clockwise seen from +z, with 12
// texture samples: every chord subtends 30 degrees.
class RingFieldTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        ring = newRing();
        makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
        ring->setInt("nbTextureSamples", 12);
    }
    Vec3d velocityAt(const Pnt3d& p) {
        ring->setPnt3d("p", p);
        return ring->getTwistLog("rlog").velocity(p);
    }
    // On the axis every sub-point (the chord ends) is at distance sqrt(1 + z^2) and the
    // twelve chords' A x B add up to 12 sin(30 degrees) = 6 along z.
    static double axialSpeed(double z) { return 6.0 * smoothKernel(1.0 + z * z, 25.0); }

    NVortexRing* ring = nullptr;
};

TEST_F(RingFieldTest, AtTheCentreAndOnTheAxisTheFieldIsAPureTranslationAlongTheAxis) {
    for (double z : {0.0, 0.5, -2.0, 4.5}) {
        ring->setPnt3d("p", Pnt3d(0, 0, z));
        expectTwistNear(ring->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, axialSpeed(z)), 1e-12);
    }
}

TEST_F(RingFieldTest, StrengthAndPresenceScaleTheField) {
    ring->setDouble("strength", 3.0);
    ring->setDouble("t", 0.1);  // presence 0.5 while fading in
    ring->setPnt3d("p", Pnt3d(0, 0, 0.25));
    expectTwistNear(ring->getTwistLog("rlog"), TwistLog(0, 0, 0, 0, 0, 1.5 * axialSpeed(0.25)), 1e-12);
    ring->setDouble("t", 0.0);
    ring->setPnt3d("p", Pnt3d(0, 0, 0.5));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
}

TEST_F(RingFieldTest, NothingReachesFartherThanTheThickness) {
    // Inside the box (which spans -6 .. 6 in x and y) but more than 5 from every chord.
    for (const Pnt3d& p : {Pnt3d(5.5, 5.5, 0), Pnt3d(0, 0, 5.0), Pnt3d(0, 0, -4.999), Pnt3d(-5.9, 0, 3.0)}) {
        ring->setPnt3d("p", p);
        EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero()) << p.x << " " << p.y << " " << p.z;
    }
    ring->setDouble("thickness", 0.0);
    ring->setPnt3d("p", Pnt3d(0.9, 0, 0));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
}

TEST_F(RingFieldTest, FieldTurnsWithTheRingAndMirrorsAcrossItsPlane) {
    const Pnt3d p(0.6, 0.0, 0.4);
    const Vec3d v = velocityAt(p);
    // A quarter turn about the axis maps the 12 samples onto themselves.
    const Vec3d turned = velocityAt(Pnt3d(0.0, 0.6, 0.4));
    EXPECT_NEAR(turned.x, -v.y, 1e-12);
    EXPECT_NEAR(turned.y, v.x, 1e-12);
    EXPECT_NEAR(turned.z, v.z, 1e-12);
    const Vec3d mirrored = velocityAt(Pnt3d(0.6, 0.0, -0.4));
    EXPECT_NEAR(mirrored.x, -v.x, 1e-12);
    EXPECT_NEAR(mirrored.y, -v.y, 1e-12);
    EXPECT_NEAR(mirrored.z, v.z, 1e-12);
    EXPECT_GT(v.z, 0.0);  // inside the ring the flow goes along the axis
    EXPECT_GT(v.x, 0.0);  // and above the plane it spreads outwards
}

TEST_F(RingFieldTest, TwistAddsASwirlAboutDirAndPaddleReweightsTheChords) {
    const Pnt3d p(0.3, 0.0, 0.2);
    ring->setPnt3d("p", p);
    const TwistLog plain = ring->getTwistLog("rlog");

    // A twist without a refitted "dir" changes nothing.
    ring->setDouble("twist", 2.0);
    ring->setPnt3d("p", Pnt3d(0, 0, 0));
    ring->setPnt3d("p", p);
    expectTwistNear(ring->getTwistLog("rlog"), plain, 0.0);
    ring->setVec3d("dir", Vec3d(0, 0, 1));
    ring->setPnt3d("p", Pnt3d(0, 0, 0));
    ring->setPnt3d("p", p);
    const Vec3d swirl = ring->getTwistLog("rlog").velocity(p) - plain.velocity(p);
    EXPECT_GT(swirl.y, 0.0);  // counter-clockwise about +z at a point on +x
    EXPECT_NEAR(swirl.z, 0.0, 1e-12);

    const TwistLog twisted = ring->getTwistLog("rlog");

    // Paddle alone: a paddle across the chords' plane changes no weight; one along a chord
    // does.
    ring->setDouble("twist", 0.0);
    ring->setDouble("paddleAmount", 1.0);
    ring->setVec3d("paddle", Vec3d(0, 0, 1));
    ring->setPnt3d("p", Pnt3d(0, 0, 0));
    ring->setPnt3d("p", p);
    expectTwistNear(ring->getTwistLog("rlog"), plain, 1e-15);
    ring->setVec3d("paddle", Vec3d(0.5, 0.2, 0));
    ring->setPnt3d("p", Pnt3d(0, 0, 0));
    ring->setPnt3d("p", p);
    const TwistLog paddled = ring->getTwistLog("rlog");
    EXPECT_GT((paddled.velocity(p) - plain.velocity(p)).length(), 1e-3);

    // Twist and paddle together carry both: the paddled chords and the swirls.
    ring->setDouble("twist", 2.0);
    ring->setPnt3d("p", Pnt3d(0, 0, 0));
    ring->setPnt3d("p", p);
    expectTwistNear(ring->getTwistLog("rlog"), paddled + (twisted - plain), 1e-12);
}

TEST_F(RingFieldTest, OnlyANewQueryPointRecomputesTheField) {
    ring->setPnt3d("p", Pnt3d(0, 0, 0.5));
    const TwistLog before = ring->getTwistLog("rlog");
    ring->setDouble("strength", 2.0);
    EXPECT_EQ(ring->getTwistLog("rlog"), before);
}

TEST_F(RingFieldTest, BrokenValuesGiveNoFieldRatherThanNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ring->setDouble("strength", std::numeric_limits<double>::infinity());
    ring->setPnt3d("p", Pnt3d(0, 0, 0.5));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
    ring->setDouble("strength", 1.0);
    ring->setDouble("thickness", nan);
    ring->setPnt3d("p", Pnt3d(0, 0, 0.25));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
    ring->setDouble("thickness", 5.0);
    ring->setPnt3d("p", Pnt3d(nan, 0, 0));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
    ring->getPnt3dArray("textureSamples");
    ring->setPnt3dArrayAt("textureSamples", 5, Pnt3d(nan, 0, 0));  // as a damaged file may hold it
    ring->setPnt3d("p", Pnt3d(0, 0, 0.5));
    EXPECT_EQ(ring->getTwistLog("rlog"), TwistLog::zero());
}

}  // namespace
