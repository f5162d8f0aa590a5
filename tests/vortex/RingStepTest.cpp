#include "RingFixture.h"

#include "graph/DataBlock.h"
#include "graph/DeclaredPlugs.h"
#include "graph/Plug.h"
#include "math/Pnt2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RingStepTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        clock->setDouble("dt", 0.5);
        ring = newRing();
        ring->setBool("split", false);
    }
    void stepToFrame(int f) {
        clock->setInt("f", f);
        ring->update("update");
    }
    static void expectOnCircle(NVortexRing* r, const Pnt3d& center, double radius, double tolerance) {
        for (const Pnt3d& s : r->getPnt3dArray("motionSamples")) {
            EXPECT_NEAR((s - center).length(), radius, tolerance);
            EXPECT_NEAR(s.z, center.z, tolerance);
        }
    }

    // Every number of the ring's state is finite; what names the case. A plug named by except
    // (a setting the case made not finite on purpose) is not looked at.
    void expectFiniteState(const std::string& what, const std::string& except = "") {
        for (const char* plug : {"motionSamples", "textureSamples"}) {
            bool finite = true;
            for (const Pnt3d& p : ring->getPnt3dArray(plug)) finite = finite && std::isfinite(p.x + p.y + p.z);
            EXPECT_TRUE(finite) << what << plug;
        }
        for (const char* plug : {"cx", "cy", "cz"}) {
            bool finite = true;
            for (const Pnt2d& h : ring->getPnt2dArray(plug)) finite = finite && std::isfinite(h.x + h.y);
            EXPECT_TRUE(finite) << what << plug;
        }
        for (const char* plug : {"center", "centerPrev", "ex", "ey", "ez", "dir", "paddle", "g"}) {
            const Vec3d v = ring->plug(plug)->typeId() == ring->plug("center")->typeId()
                                ? Vec3d(ring->getPnt3d(plug))
                                : ring->getVec3d(plug);
            EXPECT_TRUE(std::isfinite(v.x + v.y + v.z)) << what << plug;
        }
        for (const char* plug : {"spin", "oldLength", "t", "strength", "paddleAmount", "temperature"}) {
            if (plug != except) {
                EXPECT_TRUE(std::isfinite(ring->getDouble(plug))) << what << plug;
            }
        }
    }

    NVortexRing* ring = nullptr;
};

TEST_F(RingStepTest, UniformWindCarriesAStrengthlessRingUnchanged) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("strength", 0.0);
    ring->setVec3d("dir", Vec3d(0, 0, 1));
    ring->setVec3d("paddle", Vec3d(0.5, 0, 0));
    ring->setDouble("paddleAmount", 1.0);
    field->setTwistLog("uniform", TwistLog(0, 0, 0, 1, 2, 0));
    const double lengthBefore = ring->length();
    stepToFrame(1);

    EXPECT_EQ(fieldQueries(), 48);  // four queries per motion sample
    expectPointNear(ring->getPnt3d("center"), Pnt3d(0.5, 1.0, 0), 1e-9);
    EXPECT_EQ(ring->getPnt3d("centerPrev"), Pnt3d(0, 0, 0));
    expectOnCircle(ring, Pnt3d(0.5, 1.0, 0), 1.0, 1e-9);
    for (const char* axis : {"cx", "cy", "cz"}) {
        ASSERT_EQ(ring->getPnt2dArray(axis).size(), 2u);
        EXPECT_NEAR(ring->getPnt2dArray(axis)[1].y, 0.0, 1e-9) << axis;
    }
    EXPECT_NEAR(ring->getVec3d("dir").z, 1.0, 1e-9);
    EXPECT_NEAR(ring->getDouble("spin"), 0.0, 1e-6);
    EXPECT_NEAR(ring->getDouble("oldLength"), lengthBefore, 1e-12);
    EXPECT_EQ(ring->getDouble("t"), 1.5);
    EXPECT_DOUBLE_EQ(ring->getDouble("paddleAmount"), 0.95);
    expectPointNear(Pnt3d(ring->getVec3d("paddle")), Pnt3d(0.5, 0, 0), 1e-9);

    // A second pull in the same frame does nothing; a jump of several frames is one step.
    ring->update("update");
    EXPECT_EQ(ring->getDouble("t"), 1.5);
    stepToFrame(7);
    EXPECT_EQ(ring->getDouble("t"), 2.0);
    expectPointNear(ring->getPnt3d("center"), Pnt3d(1.0, 2.0, 0), 1e-9);
}

TEST_F(RingStepTest, ARingCarriesItselfAlongItsAxis) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    stepToFrame(1);
    const Pnt3d c = ring->getPnt3d("center");
    EXPECT_NEAR(c.x, 0.0, 1e-9);
    EXPECT_NEAR(c.y, 0.0, 1e-9);
    EXPECT_GT(c.z, 0.1);
    const Vec3d dir = ring->getVec3d("dir");
    EXPECT_NEAR(dir.z, 1.0, 1e-9);
    expectOnCircle(ring, c, (ring->getPnt3dArray("motionSamples")[0] - c).length(), 1e-6);
    // Samples run the other way round: the ring travels the other way.
    NVortexRing* reversed = newRing();
    reversed->setBool("split", false);
    makeCircle(reversed, Pnt3d(0, 0, 40), 1.0, Vec3d(0, 1, 0), Vec3d(1, 0, 0));
    clock->setInt("f", 2);
    reversed->update("update");
    EXPECT_LT(reversed->getPnt3d("center").z, 40.0 - 0.1);
}

TEST_F(RingStepTest, RefitRecoversCentreFrameNormalAndHarmonicsOfATiltedCircle) {
    const double a = 0.6;
    const Vec3d ey(0, std::cos(a), std::sin(a));
    makeCircle(ring, Pnt3d(1, 2, 3), 2.0, Vec3d(1, 0, 0), ey);
    ring->setInt("nbMotionHarmonics", 3);
    ring->refit();
    expectPointNear(ring->getPnt3d("center"), Pnt3d(1, 2, 3), 1e-12);
    const Vec3d normal = Vec3d(1, 0, 0).cross(ey);
    EXPECT_NEAR(std::fabs(ring->getVec3d("ez").dot(normal)), 1.0, 1e-9);
    EXPECT_NEAR(ring->getVec3d("ex").length(), 1.0, 1e-12);
    expectPointNear(Pnt3d(ring->getVec3d("dir")), Pnt3d(normal), 1e-9);
    for (const char* axis : {"cx", "cy"}) {
        ASSERT_EQ(ring->getPnt2dArray(axis).size(), 3u);
        EXPECT_NEAR(ring->getPnt2dArray(axis)[0].y, 1.0, 1e-9) << axis;
    }
    EXPECT_NEAR(ring->getPnt2dArray("cz")[0].y, 0.0, 1e-9);
    // Resampling the fitted curve gives the same circle back.
    expectPointNear(ring->getPnt3dArray("motionSamples")[0], Pnt3d(3, 2, 3), 1e-9);
}

TEST_F(RingStepTest, BuoyancyStrengthensARisingRingAndCoolsGeometrically) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("temperature", 10.0);
    stepToFrame(1);
    EXPECT_DOUBLE_EQ(ring->getDouble("temperature"), 9.0);
    EXPECT_GT(ring->getDouble("strength"), 1.0);
    stepToFrame(2);
    EXPECT_DOUBLE_EQ(ring->getDouble("temperature"), 8.1);

    ring->setDouble("strength", 25.0);
    stepToFrame(3);
    EXPECT_EQ(ring->getDouble("strength"), 20.0);

    ring->setDouble("temperature", 0.0);
    ring->setDouble("strength", 3.0);
    stepToFrame(4);
    EXPECT_EQ(ring->getDouble("strength"), 3.0);
    EXPECT_EQ(ring->getDouble("temperature"), 0.0);
}

TEST_F(RingStepTest, PaddleTurnsWithTheRingsNormal) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("strength", 0.0);
    ring->setVec3d("dir", Vec3d(2, 0, 0));  // stale: the refit finds +z
    ring->setVec3d("paddle", Vec3d(1, 0, 0));
    stepToFrame(1);
    expectPointNear(Pnt3d(ring->getVec3d("paddle")), Pnt3d(0, 0, 1), 1e-9);
}

// A step reaches its plugs through pointers it found before: a plug that a repair put in since
// (the old one gone) is the one the next step reads and writes.
TEST_F(RingStepTest, AStepAfterARepairUsesThePlugTheRepairPutIn) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    stepToFrame(1);
    Plug* age = ring->plug("t");
    ring->dataBlock()->releasePlug(age);
    delete age;
    testing::internal::CaptureStderr();
    DeclaredPlugs declared;
    EXPECT_EQ(declared.conform(ring), 1);
    testing::internal::GetCapturedStderr();
    ring->setDouble("t", 2.0);
    stepToFrame(2);
    EXPECT_EQ(ring->getDouble("t"), 2.5);
}

TEST_F(RingStepTest, ARingOfRadiusZeroMovesAsAPointWithoutNaN) {
    field->setTwistLog("uniform", TwistLog(0, 0, 0, 0, 0, 2));
    ring->setDouble("t", 1.0);
    ring->setDouble("temperature", 5.0);
    stepToFrame(1);
    expectPointNear(ring->getPnt3d("center"), Pnt3d(0, 0, 1), 1e-12);
    for (const Pnt3d& s : ring->getPnt3dArray("motionSamples")) expectPointNear(s, Pnt3d(0, 0, 1), 1e-12);
    EXPECT_EQ(ring->getVec3d("dir"), Vec3d(0, 0, 0));
    EXPECT_EQ(ring->getDouble("strength"), 1.0);
    EXPECT_DOUBLE_EQ(ring->getDouble("temperature"), 4.5);
    EXPECT_TRUE(std::isfinite(ring->getDouble("spin")));
}

TEST_F(RingStepTest, ANonFiniteFieldLeavesTheRingWhereItIs) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("strength", 0.0);
    ring->setVec3d("paddle", Vec3d(1, 0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    field->setTwistLog("uniform", TwistLog(0, 0, 0, nan, 0, std::numeric_limits<double>::infinity()));
    stepToFrame(1);
    expectPointNear(ring->getPnt3d("center"), Pnt3d(0, 0, 0), 1e-12);
    expectOnCircle(ring, Pnt3d(0, 0, 0), 1.0, 1e-9);
    EXPECT_TRUE(std::isfinite(ring->getDouble("spin")));
    const Vec3d paddle = ring->getVec3d("paddle");
    EXPECT_TRUE(std::isfinite(paddle.x) && std::isfinite(paddle.y) && std::isfinite(paddle.z));
}

// "set" stores any number: the ring's shape, samples, frame, age and paddle stay finite, and
// a ring whose own settings make no field is left alone rather than poisoned.
TEST_F(RingStepTest, NoHostileSettingPutsANaNOrAnInfinityIntoTheRingsState) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e308, -1e308};
    const char* settings[] = {"dt", "strength", "paddleAmount", "t", "temperature", "twist",
                              "thickness", "fakeStrength", "spin", "ttb", "ttl"};
    for (const char* setting : settings)
        for (double value : values) {
            run("delete -path " + std::string(ring->path().c_str()));
            clock->setDouble("dt", 0.5);
            clock->setInt("f", 0);
            ring = newRing();
            makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
            ring->setVec3d("dir", Vec3d(0, 0, 1));
            ring->setVec3d("paddle", Vec3d(0.5, 0.2, 0));
            ring->setDouble("paddleAmount", 0.5);
            ring->setInt("fakeHarmonic", 2);
            ring->setDouble("fakeStrength", 0.1);
            ring->setDouble("temperature", 1.0);
            field->setTwistLog("uniform", TwistLog(0, 0, 0.1, 0, 0, 1));
            if (std::string(setting) == "dt")
                clock->setDouble("dt", value);
            else
                ring->setDouble(setting, value);
            ::testing::internal::CaptureStderr();
            for (int f = 1; f <= 3; ++f) stepToFrame(f);
            ::testing::internal::GetCapturedStderr();
            std::ostringstream what;
            what << setting << " " << value << ": ";
            expectFiniteState(what.str(), setting);
        }
}

// A ring's age runs from 0: one set far below would never reach its age of death.
TEST_F(RingStepTest, AnAgeBelowZeroStartsAtZeroSoTheRingStillDies) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->setDouble("t", -1e308);
    ::testing::internal::CaptureStderr();
    stepToFrame(1);
    stepToFrame(2);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ring->getDouble("t"), 0.5);
    EXPECT_NE(warnings.find("Warning: "), std::string::npos);
    EXPECT_EQ(warnings.find("Warning: ", warnings.find("Warning: ") + 1), std::string::npos);
}

TEST_F(RingStepTest, BrokenSamplesFromAFileAreReplacedByTheShape) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ring->getPnt3dArray("motionSamples");
    std::vector<Pnt3d> broken(12, Pnt3d(0, 0, 0));
    broken[4] = Pnt3d(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    ring->setPnt3dArray("motionSamples", broken);
    ring->refit();
    EXPECT_EQ(ring->getPnt3d("center"), Pnt3d(0, 0, 0));
    expectOnCircle(ring, Pnt3d(0, 0, 0), 1.0, 1e-12);
}

TEST_F(RingStepTest, WithoutAVortexSetTheRingStaysPut) {
    NVortexRing* alone = newRing(":");
    run("delete -path :VortexSet0");
    makeCircle(alone, Pnt3d(0, 0, 2), 1.0);
    alone->setBool("split", false);
    clock->setInt("f", 1);
    alone->update("update");
    expectPointNear(alone->getPnt3d("center"), Pnt3d(0, 0, 2), 1e-12);
    EXPECT_EQ(alone->getDouble("t"), 1.5);
}

// A step far below or far above a frame's keeps the ring's state finite: where the refit has
// nothing to measure the ring keeps its shape, and at a normal step again it moves as a ring
// that never saw the odd steps. A huge step that the field turns into a finite move may carry
// the ring so far that its shape is below what the doubles resolve there: it only stays finite.
struct ExtremeStep {
    double dt;
    bool movesAsAFreshRing;
};

void PrintTo(const ExtremeStep& step, std::ostream* out) { *out << "dt " << step.dt; }

class RingAtAnExtremeStep : public RingStepTest, public ::testing::WithParamInterface<ExtremeStep> {};

TEST_P(RingAtAnExtremeStep, StaysFiniteAndMovesAgainAtANormalStep) {
    const double normal = 1.0 / 24;
    clock->setDouble("dt", normal);
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    stepToFrame(1);
    const Pnt3d freshCenter = ring->getPnt3d("center");
    const double freshRadius = (ring->getPnt3dArray("motionSamples")[0] - freshCenter).length();
    ASSERT_GT(freshCenter.z, 0.01);

    run("delete -path " + std::string(ring->path().c_str()));
    ring = newRing();
    ring->setBool("split", false);
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    clock->setDouble("dt", GetParam().dt);
    std::ostringstream what;
    what << "dt " << GetParam().dt << ", frame ";
    ::testing::internal::CaptureStderr();
    for (int f = 2; f <= 3; ++f) {
        stepToFrame(f);
        expectFiniteState(what.str() + std::to_string(f) + ": ");
    }
    ::testing::internal::GetCapturedStderr();

    clock->setDouble("dt", normal);
    ring->setDouble("t", 1.0);  // the fresh ring's age, so that both are as present
    stepToFrame(4);
    expectFiniteState(what.str() + "4: ");
    if (GetParam().movesAsAFreshRing) {
        // The fit may turn the frame within the ring's plane: the samples lie on the same circle.
        expectPointNear(ring->getPnt3d("center"), freshCenter, 1e-9);
        expectOnCircle(ring, freshCenter, freshRadius, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(TinyZeroAndHugeSteps, RingAtAnExtremeStep,
                         ::testing::Values(ExtremeStep{1e-300, true}, ExtremeStep{4.9e-324, true},
                                           ExtremeStep{1e-160, true}, ExtremeStep{0.0, true},
                                           ExtremeStep{1e300, false}, ExtremeStep{1.7976931e308, true},
                                           ExtremeStep{1e150, false}, ExtremeStep{1e30, false}));

// A ring tilted by far less than the doubles resolve at its size (a step of 1e-160 leaves such a
// tilt) is still measured: the refit finds its new centre and its plane.
TEST_F(RingStepTest, RefitMeasuresARingTiltedFarBelowRounding) {
    for (double tilt : {1e-170, 1e-300}) {
        makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
        std::vector<Pnt3d> X = ring->getPnt3dArray("motionSamples");
        for (Pnt3d& x : X) x = x + Vec3d(0.25, 0, tilt * x.x);
        ring->setPnt3dArray("motionSamples", X);
        ring->refit();
        expectPointNear(ring->getPnt3d("center"), Pnt3d(0.25, 0, 0), 1e-12);
        EXPECT_NEAR(std::fabs(ring->getVec3d("ez").z), 1.0, 1e-12) << "tilt " << tilt;
        expectOnCircle(ring, Pnt3d(0.25, 0, 0), 1.0, 1e-9);
    }
}

// A ring far out whose weighted sums overflow in the refit has nothing it can measure: it keeps
// its centre and frame rather than taking the sums' infinities.
TEST_F(RingStepTest, ARingWhoseRefitSumsOverflowKeepsItsShape) {
    struct Case {
        Pnt3d center;
        double radius;
    };
    const Case cases[] = {{Pnt3d(1e300, 0, 0), 1e10}, {Pnt3d(0, -1e250, 0), 1e60}};
    for (const Case& k : cases) {
        makeCircle(ring, k.center, k.radius);
        ring->setDouble("strength", 0.0);
        field->setTwistLog("uniform", TwistLog(0, 0, 0, 0, 0, 1));
        clock->setInt("f", 0);
        stepToFrame(1);
        std::ostringstream what;
        what << "centre " << k.center.x << " " << k.center.y << ", radius " << k.radius << ": ";
        expectFiniteState(what.str());
        EXPECT_EQ(ring->getPnt3d("center"), k.center) << what.str();
        EXPECT_EQ(ring->getVec3d("ex"), Vec3d(1, 0, 0)) << what.str();
        EXPECT_EQ(ring->getVec3d("ez"), Vec3d(0, 0, 1)) << what.str();
    }
}

// A circle that nothing moves, but for a wobble far below what the eye sees, stays that circle
// through a ring's life at every pair of counts: the fit gives back the shape it was resampled
// from, and harmonics beyond what the samples carry are not fitted (one warning says so).
TEST_F(RingStepTest, AStillRingKeepsItsShapeAtEveryPairOfCounts) {
    const struct {
        int samples, harmonics, used;
    } cases[] = {{12, 2, 2}, {12, 3, 3}, {12, 4, 3}, {12, 17, 3}, {6, 2, 1},   {3, 1, 1},
                 {3, 2, 1},  {4, 2, 1},  {24, 4, 4}, {24, 8, 6},  {48, 12, 12}, {48, 24, 12}};
    const int steps = 120;  // an emitted ring's life at the clock's frame rate
    const double wobble = 1e-6;
    clock->setDouble("dt", 1.0 / 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.harmonics << " harmonics");
        run("delete -path " + std::string(ring->path().c_str()));
        ring = newRing();
        ring->setBool("split", false);
        ring->setDouble("strength", 0.0);
        ring->setInt("nbMotionSamples", c.samples);
        ring->setInt("nbMotionHarmonics", c.harmonics);
        makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
        std::vector<Pnt2d> cx(c.harmonics, Pnt2d(0, 0)), cy = cx, cz = cx;
        cx[0] = Pnt2d(0, 0.5);
        cy[0] = Pnt2d(1.5707963267948966, 0.5);
        for (int k = 1; k < c.harmonics; ++k) cx[k] = cz[k] = Pnt2d(0.3 * k, wobble);
        ring->setPnt2dArray("cx", cx);
        ring->setPnt2dArray("cy", cy);
        ring->setPnt2dArray("cz", cz);
        ::testing::internal::CaptureStderr();
        for (int f = 1; f <= steps; ++f) stepToFrame(f);
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        clock->setInt("f", 0);

        const Pnt3d centre = ring->getPnt3d("center");
        EXPECT_NEAR(Vec3d(centre).length(), 0.0, 1e-4);
        expectOnCircle(ring, centre, 1.0, 1e-4);
        EXPECT_EQ(ring->getPnt2dArray("cx").size(), std::size_t(c.used));
        const std::string said = "Warning: " + std::string(ring->path().c_str()) + ".nbMotionHarmonics is " +
                                 std::to_string(c.harmonics) + "; the ring uses " + std::to_string(c.used) + ": " +
                                 std::to_string(c.samples) + " motion samples carry no more.\n";
        EXPECT_EQ(warnings, c.used < c.harmonics ? said : std::string());
    }
}

// A ring at the counts an emitter gives it that nothing moves is its circle after a hundred
// thousand refits, far longer than any ring lives: each refit gives back the curve it was
// resampled from, and its rounding adds up no faster than rounding does.
TEST_F(RingStepTest, AStillRingAtTheDefaultCountsKeepsItsCircleThroughAHundredThousandRefits) {
    makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
    ASSERT_EQ(ring->getInt("nbMotionSamples"), 12);
    ASSERT_EQ(ring->getInt("nbMotionHarmonics"), 2);
    for (int refit = 1; refit <= 100000; ++refit) ring->refit();
    expectPointNear(ring->getPnt3d("center"), Pnt3d(0, 0, 0), 1e-9);
    expectOnCircle(ring, Pnt3d(0, 0, 0), 1.0, 1e-9);
}

// The furthest of a ring's motion samples from the origin; not a number if one is not.
double reach(NVortexRing* ring) {
    double farthest = 0.0;
    for (const Pnt3d& p : ring->getPnt3dArray("motionSamples")) {
        const double distance = Vec3d(p).length();
        if (!(distance <= farthest)) farthest = distance;
    }
    return farthest;
}

// A crumpled ring about the origin, radius 1 + sin(5 phi) / 2, sampled where its samples bunch
// up: the gaps between them (of the angle phi) drawn as u^4 + 1/1000 of a uniform u, so that
// the widest is five to eight times their mean and the narrowest under a hundredth of it.
std::vector<Pnt3d> crumpledAndBunched(int samples) {
    std::mt19937 random(2);
    std::vector<double> gaps(samples);
    double total = 0.0;
    for (double& gap : gaps) {
        const double u = random() / 4294967296.0;
        gap = u * u * u * u + 1e-3;
        total += gap;
    }
    std::vector<Pnt3d> X(samples);
    double along = 0.0;
    for (int i = 0; i < samples; ++i) {
        const double phi = 6.283185307179586 * along / total;
        along += gaps[i];
        const double r = 1.0 + 0.5 * std::sin(5.0 * phi);
        X[i] = Pnt3d(r * std::cos(phi), r * std::sin(phi), 0.0);
    }
    return X;
}

Vec3d meanOf(const std::vector<Pnt3d>& points) {
    Vec3d sum;
    for (const Pnt3d& p : points) sum += p.toVec3d();
    return sum / double(points.size());
}

// Of points about their mean, the nearest's distance over the farthest's: 1 for samples of a
// circle, the width over the length for those of an ellipse.
double roundness(const std::vector<Pnt3d>& points) {
    const Vec3d mean = meanOf(points);
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
    for (const Pnt3d& p : points) {
        nearest = std::min(nearest, (p.toVec3d() - mean).length());
        farthest = std::max(farthest, (p.toVec3d() - mean).length());
    }
    return nearest / farthest;
}

// The mean distance of points from their mean.
double spread(const std::vector<Pnt3d>& points) {
    const Vec3d mean = meanOf(points);
    double sum = 0.0;
    for (const Pnt3d& p : points) sum += (p.toVec3d() - mean).length();
    return sum / double(points.size());
}

// A small ring beside a large one, which moves it almost as an affine map, at every size. A
// round one keeps after its step the size the field's motion gives its samples, and comes out of
// it no less round. A stretched one comes out of its step a third rounder than the field leaves
// its samples: the refit takes them at the angles of their arc length, where the ends of an
// ellipse need harmonics above those fitted, so that it shortens the ring along its length (by
// 11 % four times as long as wide, by 16 % twelve times). Step after step this undoes the
// stretching that the rings of a train give one another, which else builds up until they are no
// longer round; it also shrinks a small ring that the field keeps stretching.
TEST_F(RingStepTest, TheRefitKeepsASmallRoundRingsSizeAndRoundsAStretchedOne) {
    const double dt = 1.0 / 24.0;
    clock->setDouble("dt", dt);
    NVortexRing* large = newRing();
    makeCircle(large, Pnt3d(0, 0, 0), 1.0);
    int f = 0;
    for (double size : {0.3, 1e-2, 1e-4, 1e-6}) {
        for (double stretch : {1.0, 4.0, 12.0}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", stretched " << stretch);
            makeCircle(ring, Pnt3d(0.7, 0.1, 0.4), size, Vec3d(1, 0, 1).normalized(), Vec3d(0, 1, 0));
            ring->setPnt2dArray("cy", {Pnt2d(1.5707963267948966, size / (2.0 * stretch)), Pnt2d(0, 0)});
            ring->setDouble("strength", 0.0);
            std::vector<Pnt3d> moved = ring->getPnt3dArray("motionSamples");
            for (Pnt3d& p : moved) {
                field->setPnt3d("ptotal", p);
                (field->getTwistLog("rlogTotal") * dt).apply(p);
            }
            const double before = spread(ring->getPnt3dArray("motionSamples"));
            const double byTheField = spread(moved) / before;
            EXPECT_GT(std::fabs(byTheField - 1.0), 1e-3);  // the field does change its size
            stepToFrame(++f);
            const std::vector<Pnt3d>& after = ring->getPnt3dArray("motionSamples");
            if (stretch == 1.0) {
                EXPECT_NEAR(spread(after) / before, byTheField, 1e-3 * byTheField);
                EXPECT_GE(roundness(after), roundness(moved));
            } else {
                EXPECT_GT(roundness(after), 1.25 * roundness(moved));
            }
        }
    }
}

// Samples bunched as a ring the flow crumples leaves them, and refitted again and again: the fit
// takes no more harmonics than the gaps between the samples carry, so the curve never loops out
// between two samples and the ring stays within its samples' reach, at every count. Three
// samples of which two coincide (a ring squeezed to a line) stay on that line.
TEST_F(RingStepTest, ARingWhoseSamplesBunchUpStaysWithinTheirReachAtEveryCount) {
    const struct {
        int samples, harmonics;
    } cases[] = {{3, 1}, {6, 1}, {12, 2}, {12, 3}, {16, 4}, {24, 6}, {48, 12}, {64, 16}, {100, 25}, {256, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.harmonics << " harmonics");
        ring->setInt("nbMotionSamples", c.samples);
        ring->setInt("nbMotionHarmonics", c.harmonics);
        makeCircle(ring, Pnt3d(0, 0, 0), 1.0);
        ring->setPnt3dArray("motionSamples", crumpledAndBunched(c.samples));
        ring->plug("motionSamples")->clearDirty();
        const double before = reach(ring);
        double farthest = 0.0;
        for (int refit = 0; refit < 100; ++refit) {
            ring->refit();
            const double now = reach(ring);
            if (!(now <= farthest)) farthest = now;
        }
        EXPECT_LE(farthest, 1.05 * before);
        expectFiniteState("");
    }

    ring->setInt("nbMotionSamples", 3);
    ring->setInt("nbMotionHarmonics", 1);
    ring->setPnt3dArray("motionSamples", {Pnt3d(1, 0, 0), Pnt3d(-1, 0, 0), Pnt3d(-1, 0, 0)});
    ring->plug("motionSamples")->clearDirty();
    for (int refit = 0; refit < 100; ++refit) ring->refit();
    EXPECT_LE(reach(ring), 1.0 + 1e-12);
    for (const Pnt3d& p : ring->getPnt3dArray("motionSamples")) EXPECT_NEAR(Vec3d(p.y, p.z, 0).length(), 0.0, 1e-12);
}

}  // namespace
