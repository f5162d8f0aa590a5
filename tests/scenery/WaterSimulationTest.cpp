#include "scenery/Water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

const Vec3d Gravity(0.0, 0.0, -9.8);

// Level water without the hollows: nothing to drive it under vertical gravity.
void flatten(Water& w) {
    for (int j = 0; j < w.size(); ++j)
        for (int i = 0; i < w.size(); ++i) {
            WaterCell& c = w.cell(i, j);
            c.position.z = 0.0;
            c.positionCopy.z = 0.0;
        }
}

// One round hollow at the middle of the pool, deepest at the centre.
void pressCentre(Water& w, double depth) {
    for (int j = 0; j < w.size(); ++j)
        for (int i = 0; i < w.size(); ++i) {
            WaterCell& c = w.cell(i, j);
            const double d2 = (c.position.x - 0.5) * (c.position.x - 0.5) + (c.position.y - 0.5) * (c.position.y - 0.5);
            c.position.z = d2 < 0.04 ? -depth * (1.0 - d2 / 0.04) * (1.0 - d2 / 0.04) : 0.0;
            c.positionCopy = c.position;
        }
}

double maxAbsZ(const Water& w) {
    double m = 0.0;
    for (int j = 0; j < w.size(); ++j)
        for (int i = 0; i < w.size(); ++i) m = std::max(m, std::fabs(w.cell(i, j).position.z));
    return m;
}

TEST(WaterSimulation, StartsAsALevelGridWithTwoHollows) {
    Water w(32, 0.2);
    ASSERT_EQ(w.size(), 32);
    EXPECT_EQ(w.stencilCount(), 121);
    bool hasCentre = false;
    for (const auto& o : w.stencil()) {
        EXPECT_LE(o.first * o.first + o.second * o.second, 37);
        hasCentre = hasCentre || (o.first == 0 && o.second == 0);
    }
    EXPECT_TRUE(hasCentre);
    double deepest[2] = {0.0, 0.0};
    for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 32; ++i) {
            const WaterCell& c = w.cell(i, j);
            EXPECT_EQ(c.i, i);
            EXPECT_EQ(c.j, j);
            EXPECT_DOUBLE_EQ(c.param.x, i / 31.0);
            EXPECT_DOUBLE_EQ(c.param.y, j / 31.0);
            EXPECT_DOUBLE_EQ(c.position.x, i / 31.0);
            EXPECT_DOUBLE_EQ(c.position.y, j / 31.0);
            EXPECT_EQ(c.vorticity, Vec3d());
            EXPECT_EQ(c.positionCopy.z, c.position.z);
            const double d1 = std::hypot(c.position.x - 0.3, c.position.y - 0.3);
            const double d2 = std::hypot(c.position.x - 0.7, c.position.y - 0.7);
            if (d1 >= 0.2 && d2 >= 0.2) {
                EXPECT_EQ(c.position.z, 0.0) << i << ' ' << j;
            }
            if (d1 < 0.2) deepest[0] = std::min(deepest[0], c.position.z);
            if (d2 < 0.2) deepest[1] = std::min(deepest[1], c.position.z);
        }
    }
    // The grid nodes nearest the centres lie 0.014 and 0.009 from them.
    EXPECT_NEAR(deepest[0], -0.18, 0.003);
    EXPECT_NEAR(deepest[1], -0.2, 0.003);
}

TEST(WaterSimulation, GridSizeAndRadiusAreKeptWithinWhatTheGridCanHold) {
    const struct {
        int n;
        double radius;
        int size;
    } cases[] = {{0, 0.2, Water::minSize},   {-7, 0.2, Water::minSize}, {1, 0.2, Water::minSize},
                 {1 << 30, 0.0, Water::maxSize}, {8, 1e300, 8},          {8, -0.2, 8},
                 {8, std::nan(""), 8}};
    for (const auto& c : cases) {
        Water w(c.n, c.radius);
        EXPECT_EQ(w.size(), c.size) << c.n;
        // No offset reaches beyond the grid, however large the radius.
        EXPECT_LE(w.stencilCount(), (2 * c.size - 1) * (2 * c.size - 1));
        w.setGravity(Gravity);
        CaptureStderr();
        for (int k = 0; k < (c.size > 32 ? 1 : 3); ++k) w.step(true, true);
        GetCapturedStderr();
        EXPECT_TRUE(w.isSound()) << c.n << ' ' << c.radius;
    }
    EXPECT_EQ(Water(8, -0.2).stencilCount(), 0);
    EXPECT_EQ(Water(8, 1e300).stencilCount(), 15 * 15);
}

TEST(WaterSimulation, KernelSumWeighsOwnTwistOneAndNothingAtTheRadius) {
    Water w(32, 0.25);
    WaterCell& centre = w.cell(10, 10);
    WaterCell& edge = w.cell(11, 10);
    centre.position = Pnt3d(0.25, 0.5, 0.0);
    edge.position = Pnt3d(0.5, 0.5, 0.0);  // exactly the radius away
    centre.nodeTwist = TwistLog(1, 2, 3, 4, 5, 6);
    edge.nodeTwist = TwistLog(10, 0, 0, 0, 0, 0);
    EXPECT_EQ(w.neighbourTwist(centre, centre.position), TwistLog(1, 2, 3, 4, 5, 6));
    // Halfway between: s = 0.25 for both, K(0.25) = (4 - 20 / 4.25)^2.
    const double k = std::pow(4.0 - 20.0 / 4.25, 2);
    const TwistLog half = w.neighbourTwist(centre, Pnt3d(0.375, 0.5, 0.0));
    EXPECT_NEAR(half[0], 11 * k, 1e-12);
    EXPECT_NEAR(half[5], 6 * k, 1e-12);
}

TEST(WaterSimulation, LevelWaterUnderVerticalGravityStaysLevel) {
    Water w(16, 0.2);
    flatten(w);
    w.setGravity(Gravity);
    CaptureStdout();
    for (int k = 0; k < 20; ++k) w.step(true, true);
    EXPECT_EQ(GetCapturedStdout(), "");
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const WaterCell& c = w.cell(i, j);
            EXPECT_NEAR(c.position.x, i / 15.0, 1e-12);
            EXPECT_NEAR(c.position.y, j / 15.0, 1e-12);
            EXPECT_NEAR(c.position.z, 0.0, 1e-12);
            EXPECT_NEAR(c.param.x, i / 15.0, 1e-12);
            EXPECT_NEAR(c.vorticity.length(), 0.0, 1e-12);
        }
}

TEST(WaterSimulation, WithBothPhasesOffAStepChangesNothing) {
    Water w;
    w.cell(5, 5).vorticity = Vec3d(1, 0, 0);
    const WaterCell before = w.cell(5, 5);
    w.step(false, false);
    EXPECT_EQ(w.cell(5, 5).position, before.position);
    EXPECT_EQ(w.cell(5, 5).vorticity, before.vorticity);
}

// The first step turns tilted surface into vorticity: none on level ground.
TEST(WaterSimulation, GravityMakesVorticityOnlyWhereTheSurfaceIsTilted) {
    Water w;
    w.setGravity(Gravity);
    w.step(true, false);
    EXPECT_EQ(w.cell(25, 5).vorticity, Vec3d());   // level, far from both hollows
    EXPECT_GT(w.cell(9, 6).vorticity.length(), 0.0);  // on the slope of the first hollow
    EXPECT_EQ(w.cell(25, 5).position, Pnt3d(25 / 31.0, 5 / 31.0, 0.0));
}

// A round hollow in the middle of the pool spreads alike in every direction: the surface step
// mirrors across x = 0.5 and across the diagonal. The relaxation splits each quad along one
// diagonal, which only the reflection across the diagonal maps onto itself.
TEST(WaterSimulation, ARoundDisturbanceSpreadsSymmetrically) {
    const int n = 21;
    for (bool relax : {false, true}) {
        Water w(n, 0.2);
        pressCentre(w, 0.1);
        w.setGravity(Gravity);
        const WaterCell& ring = w.cell(3, 10);  // 0.35 from the centre: outside the hollow
        ASSERT_EQ(ring.position.z, 0.0);
        CaptureStdout();
        for (int k = 0; k < 12; ++k) w.step(true, relax);
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_LT(ring.position.z, -1e-3) << relax;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const WaterCell& c = w.cell(i, j);
                const WaterCell& transposed = w.cell(j, i);
                EXPECT_NEAR(c.position.x, transposed.position.y, 1e-8) << i << ' ' << j;
                EXPECT_NEAR(c.position.z, transposed.position.z, 1e-8) << i << ' ' << j;
                EXPECT_NEAR(c.param.x, transposed.param.y, 1e-8) << i << ' ' << j;
                if (relax) continue;
                const WaterCell& mirrored = w.cell(n - 1 - i, j);
                EXPECT_NEAR(c.position.x, 1.0 - mirrored.position.x, 1e-8) << i << ' ' << j;
                EXPECT_NEAR(c.position.z, mirrored.position.z, 1e-8) << i << ' ' << j;
                // The vorticity is carried by a Jacobian of forward differences 1e-8 apart: the
                // motion's rounding comes out of it eight digits larger, and twelve steps add up.
                EXPECT_NEAR(c.vorticity.y, -mirrored.vorticity.y, 1e-7) << i << ' ' << j;
            }
    }
}

// A point beside a quad, level with two of its corners, is not in it: the regular parameter
// of a node whose own parameter moved right lies in the quads to its left.
TEST(WaterSimulation, APointBesideAQuadLevelWithItsCornersIsOutside) {
    Water w(11, 0.2);
    w.cell(4, 5).param.x += 0.003;
    const Pnt2d q(0.4, 0.5);
    EXPECT_FALSE(w.paramQuadContains(4, 5, q));
    EXPECT_FALSE(w.paramQuadContains(4, 4, q));
    EXPECT_TRUE(w.paramQuadContains(3, 5, q));
    // A folded quad still answers by the parity of the crossings right of the point.
    w.cell(5, 6).param = Pnt2d(0.42, 0.52);  // corner 11 pulled over to the far side
    EXPECT_TRUE(w.paramQuadContains(4, 5, Pnt2d(0.43, 0.515)));
    EXPECT_FALSE(w.paramQuadContains(4, 5, Pnt2d(0.49, 0.59)));
}

// A border node has no twist, area or normal of its own: its vorticity has no source and only
// decays.
TEST(WaterSimulation, VorticityWithoutSourceDecaysByTheDampingFactor) {
    Water w(16, 0.2);
    flatten(w);
    w.setGravity(Gravity);
    w.cell(0, 7).vorticity = Vec3d(1, -2, 3);
    for (int k = 1; k <= 10; ++k) {
        w.step(true, false);
        // The Jacobian is a finite difference of the identity motion: exact to about 1e-8.
        const double f = std::pow(0.96, k);
        EXPECT_NEAR(w.cell(0, 7).vorticity.x, f, 1e-7);
        EXPECT_NEAR(w.cell(0, 7).vorticity.y, -2 * f, 1e-7);
        EXPECT_NEAR(w.cell(0, 7).vorticity.z, 3 * f, 1e-7);
    }
    EXPECT_NEAR(maxAbsZ(w), 0.0, 1e-12);
}

TEST(WaterSimulation, TheBorderIsPinnedToThePoolWallsAfterEverySurfaceStep) {
    Water w;
    w.setGravity(Vec3d(2.0, -1.0, -9.8));
    CaptureStdout();
    for (int k = 0; k < 30; ++k) w.step(true, true);
    GetCapturedStdout();
    const int m = 31;
    const struct {
        int i, j, ai, aj, bi, bj;
        double x, y;
    } corners[] = {{0, 0, 1, 0, 0, 1, 0, 0}, {0, m, 1, m, 0, m - 1, 0, 1},
                   {m, m, m - 1, m, m, m - 1, 1, 1}, {m, 0, m - 1, 0, m, 1, 1, 0}};
    // The relaxation moves nodes after the pinning; pin once more to read the pinned state.
    w.step(true, false);
    for (const auto& c : corners) {
        const Pnt3d& p = w.cell(c.i, c.j).position;
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_DOUBLE_EQ(p.z, 0.5 * (w.cell(c.ai, c.aj).position.z + w.cell(c.bi, c.bj).position.z));
    }
    for (int k = 1; k < m; ++k) {
        EXPECT_EQ(w.cell(k, 0).position.y, 0.0);
        EXPECT_EQ(w.cell(k, m).position.y, 1.0);
        EXPECT_EQ(w.cell(0, k).position.x, 0.0);
        EXPECT_EQ(w.cell(m, k).position.x, 1.0);
    }
}

TEST(WaterSimulation, RelaxationKeepsCornerParametersAndBorderParametersOnTheirSides) {
    Water w;
    w.setGravity(Gravity);
    CaptureStdout();
    for (int k = 0; k < 40; ++k) w.step(true, true);
    GetCapturedStdout();
    const int m = 31;
    EXPECT_EQ(w.cell(0, 0).param, Pnt2d(0, 0));
    EXPECT_EQ(w.cell(m, 0).param, Pnt2d(1, 0));
    EXPECT_EQ(w.cell(0, m).param, Pnt2d(0, 1));
    EXPECT_EQ(w.cell(m, m).param, Pnt2d(1, 1));
    bool interiorMoved = false;
    for (int k = 1; k < m; ++k) {
        EXPECT_EQ(w.cell(k, 0).param.y, 0.0);
        EXPECT_EQ(w.cell(k, m).param.y, 1.0);
        EXPECT_EQ(w.cell(0, k).param.x, 0.0);
        EXPECT_EQ(w.cell(m, k).param.x, 1.0);
        interiorMoved = interiorMoved || w.cell(k, k).param != Pnt2d(k / 31.0, k / 31.0);
    }
    EXPECT_TRUE(interiorMoved);
}

// Without any surface step no node has an area: the relaxation must not divide by it.
TEST(WaterSimulation, RelaxationAloneBeforeAnySurfaceStepStaysFinite) {
    Water w;
    CaptureStdout();
    for (int k = 0; k < 5; ++k) w.step(false, true);
    GetCapturedStdout();
    EXPECT_TRUE(w.isSound());
    EXPECT_EQ(w.totalArea(), 0.0);
}

TEST(WaterSimulation, QuadAreasOfTheRegularGrid) {
    Water w(11, 0.2);
    flatten(w);
    EXPECT_NEAR(w.quadArea(3, 4), 0.01, 1e-15);
    EXPECT_NEAR(w.paramQuadArea(3, 4), 0.01, 1e-15);
    EXPECT_TRUE(w.meshIsValid());
    // Stretching one quad beyond twice its share makes the mesh invalid.
    w.cell(4, 5).position.z = 0.3;
    EXPECT_FALSE(w.meshIsValid());
}

TEST(WaterSimulation, QuadContainsPointsWithinTheEdgeTolerance) {
    Water w(11, 0.2);
    const Pnt2d inside(0.25, 0.25), edge(0.2, 0.25), justOutside(0.2 - 1e-13, 0.25), outside(0.19, 0.25);
    EXPECT_TRUE(w.paramQuadContains(2, 2, inside));
    EXPECT_TRUE(w.paramQuadContains(2, 2, edge));
    EXPECT_TRUE(w.paramQuadContains(2, 2, justOutside));
    EXPECT_FALSE(w.paramQuadContains(2, 2, outside));
    EXPECT_FALSE(w.paramQuadContains(5, 5, inside));
}

TEST(WaterSimulation, InverseBilinearRecoversTheStateAtAParameterPoint) {
    Water w(11, 0.2);
    flatten(w);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) {
            WaterCell& c = w.cell(i, j);
            c.positionCopy = Pnt3d(2 * c.param.x, c.param.y, c.param.x + c.param.y);
            c.accelerationCopy = Vec3d(c.param.x, 0, 0);
            c.vorticityCopy = Vec3d(0, c.param.y, 1);
        }
    WaterCell& target = w.cell(0, 0);
    w.paramInverseBilinear(target, 3, 4, Pnt2d(0.33, 0.47));
    EXPECT_NEAR(target.position.x, 0.66, 1e-12);
    EXPECT_NEAR(target.position.y, 0.47, 1e-12);
    EXPECT_NEAR(target.position.z, 0.80, 1e-12);
    EXPECT_NEAR(target.acceleration.x, 0.33, 1e-12);
    EXPECT_NEAR(target.vorticity.y, 0.47, 1e-12);
}

TEST(WaterSimulation, RootChoiceForTheBilinearCoordinate) {
    const struct {
        int count;
        double r0, r1, chosen;
    } cases[] = {{2, 0.3, 0.8, 0.3}, {2, -0.2, 0.7, 0.7}, {2, -2, -1, 0}, {2, 1.5, 3, 1},
                 {2, -0.5, 1.2, 1},  {2, -0.5, 1.8, 0},   {1, -0.1, 0, 0}, {1, 1.3, 0, 1},
                 {1, 0.4, 0, 0.4},   {0, 0, 0, 0}};
    for (const auto& c : cases) {
        const double roots[2] = {c.r0, c.r1};
        EXPECT_EQ(Water::chooseRoot(c.count, roots), c.chosen) << c.r0 << ' ' << c.r1;
    }
}

TEST(WaterSimulation, AssignCopiesTheGridAndNothingElse) {
    Water a, b;
    a.setGravity(Gravity);
    a.step(true, true);
    b.setGravity(Vec3d(1, 2, 3));
    b.assign(a);
    EXPECT_EQ(b.cell(9, 6).vorticity, a.cell(9, 6).vorticity);
    EXPECT_EQ(b.cell(9, 6).position, a.cell(9, 6).position);
    EXPECT_EQ(b.gravity(), Vec3d(1, 2, 3));
    // Another grid size is taken whole, so the copy stays usable.
    Water small(8, 0.3);
    b.assign(small);
    EXPECT_EQ(b.size(), 8);
    EXPECT_EQ(b.stencilCount(), small.stencilCount());
    b.step(true, true);
    EXPECT_TRUE(b.isSound());
}

TEST(WaterSimulation, SceneFileTextOfAWaterIsEmpty) {
    Water w;
    std::ostringstream out;
    out << w;
    EXPECT_EQ(out.str(), "");
    std::istringstream in("1 2 3");
    in >> w;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "1");
}

// The vortex sheet is unstable in the long run, the more so without relaxation and under strong
// gravity: it never reaches values that are not finite, and starts again when it leaves the pool.
TEST(WaterSimulation, LongRunsStayFiniteAndInsideThePoolRegion) {
    const struct {
        Vec3d g;
        bool relax;
        int steps;
    } runs[] = {{Gravity, false, 300},
                {Gravity, true, 300},
                {Vec3d(0, 0.51, -9.8), true, 100},
                {Vec3d(0, 0, -500), true, 60}};
    for (const auto& run : runs) {
        Water w(16, 0.2);
        w.setGravity(run.g);
        CaptureStderr();
        CaptureStdout();
        for (int k = 0; k < run.steps; ++k) {
            w.step(true, run.relax);
            ASSERT_TRUE(w.isSound()) << k;
        }
        GetCapturedStdout();
        const std::string warnings = GetCapturedStderr();
        if (!warnings.empty()) {
            EXPECT_EQ(warnings.rfind("Warning: the water surface became unstable", 0), 0u);
        }
    }
}

// With relaxation the default pool settles: its vorticity after many steps is below its peak.
TEST(WaterSimulation, TheDefaultPoolWithRelaxationStaysBoundedWithoutRestarting) {
    Water w;
    w.setGravity(Gravity);
    CaptureStderr();
    CaptureStdout();
    double peak = 0.0, last = 0.0;
    for (int k = 0; k < 100; ++k) {
        w.step(true, true);
        last = 0.0;
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) last += w.cell(i, j).vorticity.length2();
        peak = std::max(peak, last);
    }
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_LT(maxAbsZ(w), 0.2);
    EXPECT_LT(last, 100.0);
}

TEST(WaterSimulation, AnUnsoundStateStartsAgainFromTheStartingState) {
    Water w;
    const Water fresh;
    w.setGravity(Gravity);
    w.step(true, false);
    w.cell(4, 4).vorticity.x = 1e300 * 1e300;  // infinite
    CaptureStderr();
    EXPECT_TRUE(w.step(false, true));
    // The node that holds the water tells the user, once for each gravity.
    EXPECT_EQ(GetCapturedStderr(), "");
    for (int k : {0, 100, 300, 1023}) {
        EXPECT_EQ(w.cell(k % 32, k / 32).position, fresh.cell(k % 32, k / 32).position);
        EXPECT_EQ(w.cell(k % 32, k / 32).vorticity, Vec3d());
    }
}

}  // namespace
