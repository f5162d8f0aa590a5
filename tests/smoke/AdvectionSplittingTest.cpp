/*
 * Tests the motion and splitting of smoke particles. ParticleMotion::advance moves a particle by
 * the rigid motion of a twist over a time step, can record its velocity and can deform its shape S
 * by a Jacobian J into J S J^T. ParticleSplitting turns a stretch limit and size into a threshold,
 * halves a particle along its longest axis, and splits a list until no shape passes the threshold
 * or a count bound is reached. The node tests step a smoke scene one frame and compare each
 * particle with the field the vortex set gives when asked again at the starting point. The last of
 * them does this for particles lying exactly on a plane of the octree cache's lattice, on both the
 * CPU and the gpu particle systems.
 */
#include "SmokeSceneFixture.h"

#include "math/Angles.h"
#include "math/Mat3d.h"
#include "math/TwistLog.h"
#include "smoke/ParticleMotion.h"
#include "smoke/ParticleSplitting.h"
#include "smoke/SmokeLimits.h"
#include "support/NonFinite.h"
#include "vortex/PlugOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Mass and age are set, and position keeps its default, so callers set it when it matters.
SmokeParticle ellipsoid(const Mat3d& shape, double mass = 0.001) {
    SmokeParticle p;
    p.shape = shape;
    p.mass = mass;
    p.age = 1.0;
    return p;
}

// what names the case in each failure message.
void expectNear(const Pnt3d& actual, const Pnt3d& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// R diag(a, b, c) R^T with R a turn about (1, 1, 1).
Mat3d turned(double a, double b, double c) {
    // Rodrigues' formula, R = cos(t) I + (1 - cos(t)) a a^T + sin(t) [a]x, with t = 0.7 about the
    // unit diagonal, so the result has eigenvalues a, b and c along axes that are not the
    // coordinate axes.
    const Vec3d axis = Vec3d(1, 1, 1).normalized();
    const double angle = 0.7, s = std::sin(angle), co = std::cos(angle);
    Mat3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // This is the cross-product matrix of the axis. 3 - i - j is the index left over; the
            // sign is -1 when j follows i cyclically. Example: (0, 1) gives -axis[2] and (1, 0)
            // gives +axis[2].
            const double cross = i == j ? 0.0 : ((j - i + 3) % 3 == 1 ? -1.0 : 1.0) * axis[3 - i - j];
            r(i, j) = (i == j ? co : 0.0) + (1 - co) * axis[i] * axis[j] + s * cross;
        }
    return (r * Mat3d(a, 0, 0, 0, b, 0, 0, 0, c)).mulTransposed(r);
}

// With dt = 0.5, translation (1, 2, 3) moves (1, 2, 3) by (0.5, 1, 1.5). The screw's turn of Pi
// about z over half a step is a quarter turn, taking (1, 0, 0) to (0, 1, 0), and its z speed of 1
// adds 0.5. A twist holding NaN leaves the particle where it was and finite.
TEST(ParticleMotion, ParticlesMoveByTheRigidMotionOfTheTwistOverTheStep) {
    const struct {
        const char* what;
        TwistLog twist;
        Pnt3d from, to;
    } cases[] = {
        {"no field", TwistLog::zero(), Pnt3d(1, 2, 3), Pnt3d(1, 2, 3)},
        {"translation", TwistLog(0, 0, 0, 1, 2, 3), Pnt3d(1, 2, 3), Pnt3d(1.5, 3, 4.5)},
        // a quarter turn about z through the origin and half a unit along it
        {"screw", TwistLog(0, 0, Pi, 0, 0, 1), Pnt3d(1, 0, 0), Pnt3d(0, 1, 0.5)},
        {"no number", TwistLog(NaN, 0, 0, 1, 0, 0), Pnt3d(1, 2, 3), Pnt3d(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SmokeParticle p = ellipsoid(Mat3d::identity() * 0.01);
        p.position = c.from;
        ParticleMotion::advance(p, c.twist, nullptr, true, 0.5);
        expectNear(p.position, c.to, 1e-12, c.what);
        EXPECT_TRUE(p.isFinite()) << c.what;
    }
}

TEST(ParticleMotion, TheShapeDeformsOnlyWithAJacobianAndStaysExactlySymmetric) {
    const Mat3d shape = turned(0.04, 0.01, 0.0025);
    const Mat3d shear(1.0, 0.3, 0.0, 0.1, 0.9, 0.2, 0.0, 0.0, 1.1);
    const Mat3d product = (shear * shape).mulTransposed(shear);
    const Mat3d deformed = ParticleMotion::deformed(shape, shear);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The result must match J S J^T to rounding and be exactly symmetric, not merely
            // close.
            EXPECT_NEAR(deformed(r, c), product(r, c), 1e-17);
            EXPECT_EQ(deformed(r, c), deformed(c, r));
        }
    SmokeParticle still = ellipsoid(shape);
    // Without a Jacobian the shape is left alone, and with the last flag false no velocity is
    // recorded.
    ParticleMotion::advance(still, TwistLog(0, 0, 1, 1, 0, 0), nullptr, false, 0.1);
    EXPECT_EQ(still.shape, shape);
    EXPECT_EQ(still.velocity, Vec3d(0, 0, 0));
    SmokeParticle moved = ellipsoid(shape);
    moved.position = Pnt3d(1, 0, 0);
    ParticleMotion::advance(moved, TwistLog(0, 0, 1, 1, 0, 0), &shear, true, 0.1);
    EXPECT_EQ(moved.shape, deformed);
    // w x p + v = (0, 0, 1) x (1, 0, 0) + (1, 0, 0) = (0, 1, 0) + (1, 0, 0).
    EXPECT_EQ(moved.velocity, Vec3d(1, 1, 0));  // w x p + v at the position before the move
}

TEST(ParticleSplitting, AStretchedParticleEndsAsEightAlongItsLongAxis) {
    SmokeParticleList list = {ellipsoid(Mat3d(0.25, 0, 0, 0, 0.01, 0, 0, 0, 0.01))};
    // The threshold is checked against 0.04 / 3, the value the node tests call the default.
    const double threshold = ParticleSplitting::threshold(2.0, 0.1);
    EXPECT_DOUBLE_EQ(threshold, 0.04 / 3.0);
    // Each halving quarters the long eigenvalue: 0.25, 0.0625, 0.015625, 0.00390625. The third
    // value is still above 0.0133, so three rounds turn one particle into 8 and add 7, each with a
    // mass of 0.001 / 8.
    EXPECT_EQ(ParticleSplitting::splitStretched(list, threshold, 0.05, SmokeLimits::MaxParticles), 7u);
    // A halving offsets the children by 0.4 * sqrt(3 * lambda): 0.3464, 0.1732 and 0.0866 for the
    // three eigenvalues. 0.3464 + 0.1732 + 0.0866 = 0.606 and 0.3464 + 0.1732 - 0.0866 = 0.433,
    // with the positive child listed first at each level.
    const double offsets[8] = {0.606, 0.433, 0.260, 0.087, -0.087, -0.260, -0.433, -0.606};
    ASSERT_EQ(list.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(list[i].position.x, offsets[i], 5e-4) << i;
        EXPECT_NEAR(list[i].position.y, 0.0, 1e-15);
        EXPECT_EQ(list[i].mass, 0.000125);
        const Mat3d expected(0.00390625, 0, 0, 0, 0.01, 0, 0, 0, 0.01);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(list[i].shape.m[k], expected.m[k], 1e-16) << i;
    }
}

TEST(ParticleSplitting, UndeformedThinOrShortParticlesAreKept) {
    // The identity is not stretched. The second particle has the stretched shape from above but a
    // mass of 1e-6 and is still kept, so mass as well as shape decides a split. The third is
    // stretched only to 0.012, below the threshold.
    SmokeParticleList list = {ellipsoid(Mat3d::identity()), ellipsoid(Mat3d(0.25, 0, 0, 0, 0.01, 0, 0, 0, 0.01), 1e-6),
                              ellipsoid(Mat3d(0.012, 0, 0, 0, 0.01, 0, 0, 0, 0.01))};
    const SmokeParticleList before = list;
    EXPECT_EQ(ParticleSplitting::splitStretched(list, 0.04 / 3.0, 0.05, SmokeLimits::MaxParticles), 0u);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].shape, before[i].shape);
    // The identity stays even for the smallest threshold.
    SmokeParticleList identity = {ellipsoid(Mat3d::identity())};
    EXPECT_EQ(ParticleSplitting::splitStretched(identity, 1e-300, -1.0, SmokeLimits::MaxParticles), 0u);
}

TEST(ParticleSplitting, AThresholdOfZeroOrLessSplitsNothingAndATinyOneStopsAtTheBound) {
    const Mat3d stretched(0.25, 0, 0, 0, 0.01, 0, 0, 0, 0.01);
    // A threshold of zero, below zero or NaN splits nothing, including one built from a zero
    // stretch or a zero size.
    for (double threshold : {ParticleSplitting::threshold(0.0, 0.1), ParticleSplitting::threshold(2.0, 0.0), -1.0, NaN}) {
        SmokeParticleList list = {ellipsoid(stretched)};
        EXPECT_EQ(ParticleSplitting::splitStretched(list, threshold, 0.05, SmokeLimits::MaxParticles), 0u);
        EXPECT_EQ(list.size(), 1u);
    }
    SmokeParticleList list = {ellipsoid(stretched), ellipsoid(stretched)};
    // With a tiny threshold, splitting stops when the list reaches the count bound of 64 exactly,
    // and every child is still finite with a positive middle axis.
    ParticleSplitting::splitStretched(list, 1e-300, -1.0, 64);
    EXPECT_EQ(list.size(), 64u);
    for (const SmokeParticle& p : list) {
        EXPECT_TRUE(p.isFinite());
        EXPECT_GT(p.shape(1, 1), 0.0);
    }
}

TEST(ParticleSplitting, ChildrenOfAnyShapeAreFiniteSymmetricAndHalvedAlongTheLongestAxis) {
    const struct {
        const char* what;
        Mat3d shape;
    } cases[] = {
        {"turned ellipsoid", turned(0.25, 0.01, 0.0025)},
        {"two long axes", turned(0.25, 0.25, 0.01)},
        {"nearly two long axes", Mat3d(0.25, 0, 0, 0, 0.25 + 1e-15, 0, 0, 0, 0.01)},
        {"three nearly equal axes", turned(0.25, 0.25 + 1e-13, 0.25 - 1e-13)},
        {"a needle", Mat3d(0.25, 0, 0, 0, 0, 0, 0, 0, 0)},
        {"a turned needle", turned(0.25, 0.0, 0.0)},
        {"a flat disc", turned(0.25, 0.25, 0.0)},
    };
    for (const auto& c : cases) {
        SmokeParticle parent = ellipsoid(c.shape);
        Mat3d child;
        Vec3d offset;
        // The cases include repeated, nearly repeated and zero eigenvalues, where picking an
        // eigenvector is delicate. Each must still yield a finite, symmetric child.
        ASSERT_TRUE(ParticleSplitting::halveLongestAxis(parent, 0.01, -1.0, child, offset)) << c.what;
        ASSERT_TRUE(SmokeParticle::isFinite(child) && SmokeParticle::isFinite(offset)) << c.what;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(child(r, k), child(k, r)) << c.what;
        Vec3d before, after, vectors[3];
        c.shape.eigen(before, vectors);
        child.eigen(after, vectors);
        // The test takes before[0] as the largest eigenvalue. Only it is quartered, and sorting
        // both lists makes the comparison independent of eigenvector order.
        double expected[3] = {before[0] / 4.0, before[1], before[2]};
        std::sort(expected, expected + 3);
        double got[3] = {after[0], after[1], after[2]};
        std::sort(got, got + 3);
        // The closed-form decomposition is good to about 1e-8 near repeated roots.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-8) << c.what << " eigenvalue " << k;
        EXPECT_NEAR(offset.length(), 0.4 * std::sqrt(3.0 * before[0]), 1e-12) << c.what;
        // The offset lies along an axis the parent is longest on.
        const Vec3d stretched = c.shape * offset;
        // S o . o = lambda_max |o|^2 holds only if the offset lies in the eigenspace of the
        // largest eigenvalue, which may be a plane when that value repeats.
        EXPECT_NEAR(stretched.dot(offset), before[0] * offset.length2(), 1e-8) << c.what;
    }
}

class NodeAdvection : public SmokeSceneTest {};

TEST_F(NodeAdvection, ParticlesFollowTheVortexSetsFieldAndDeformOnlyWhenSplitting) {
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    // A maxStretch this large raises the threshold past anything one step makes, so "split" only
    // switches deformation on and no particle divides.
    particles->setDouble("maxStretch", 1e6);
    const Pnt3d start(0.8, 0.1, 0.2);
    const Mat3d round = particle(start).shape;
    for (bool split : {false, true})
        for (bool shaded : {false, true}) {
            particles->setBool("split", split);
            particles->setBool("shaded", shaded);
            // Each of the four combinations starts from a fresh particle at the same point and
            // steps one frame.
            list() = {particle(start)};
            stepTo(clock->getInt("f") + 1);
            ASSERT_EQ(list().size(), 1u);
            const SmokeParticle moved = list()[0];
            // The same frame's field at the starting point, asked again.
            set->setPnt3d("pnoisy", start);
            const TwistLog twist = set->getTwistLog("rlogNoisy");
            const Mat3d jacobian = set->getMat3d("jacNoisy");
            ASSERT_GT(twist.v().length(), 0.01);
            Pnt3d expected = start;
            (twist * clock->getDouble("dt")).apply(expected);
            expectNear(moved.position, expected, 1e-12, "position");
            if (split) {
                const Mat3d deformed = ParticleMotion::deformed(round, jacobian);
                for (int k = 0; k < 9; ++k) EXPECT_NEAR(moved.shape.m[k], deformed.m[k], 1e-15);
                EXPECT_NE(moved.shape, round);
            } else {
                EXPECT_EQ(moved.shape, round);
            }
            if (shaded)
                EXPECT_NEAR((moved.velocity - twist.velocity(start)).length(), 0.0, 1e-12);
            else
                EXPECT_EQ(moved.velocity, Vec3d(0, 0, 0));
        }
}

TEST_F(NodeAdvection, AZeroSplitThresholdOnTheNodeSplitsNothing) {
    particles->setBool("split", true);
    // Setting either plug to zero gives a zero threshold, which splits nothing.
    for (const char* plug : {"maxStretch", "size"}) {
        particles->setDouble("maxStretch", 2.0);
        particles->setDouble("size", 0.1);
        particles->setDouble(plug, 0.0);
        list() = {ellipsoid(Mat3d(0.25, 0, 0, 0, 0.01, 0, 0, 0, 0.01))};
        stepTo(clock->getInt("f") + 1);
        EXPECT_EQ(list().size(), 1u) << plug;
    }
}

// A particle exactly on a plane of the cache's lattice lies in two cells at once. The cache
// filled around it and the look-up of its field must pick the same one, so that its twist and
// Jacobian are those of its neighbours 1e-12 away, and it moves, deforms and splits as they do.
// Two anchor particles in the other list lay a lattice of spacing 0.25 from (-1.875, -1.875,
// -0.625), on which the planes below are exact.
TEST_F(NodeAdvection, AParticleOnALatticePlaneMovesDeformsAndSplitsAsItsNeighboursDo) {
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    const Pnt3d origin(-1.875, -1.875, -0.625);
    const double spacing = 0.25, delta = 1e-12;
    // Stretched just beyond the split threshold (0.04 / 3 with the defaults): one split each.
    const Mat3d stretched(0.016, 0, 0, 0, 0.01, 0, 0, 0, 0.01);
    const struct {
        int axis;
        double plane;
    } cases[] = {{2, 2.0}, {2, 3.0}, {0, 11.0}, {0, 12.0}, {1, 7.0}};
    // Each system takes a turn at holding the three test particles while the other holds the two
    // anchors that fix the lattice.
    for (SmokeParticleSystem* system : {static_cast<SmokeParticleSystem*>(particles), static_cast<SmokeParticleSystem*>(gpu)}) {
        system->setBool("split", true);
        SmokeParticleSystem* other = system == particles ? static_cast<SmokeParticleSystem*>(gpu) : particles;
        for (const auto& c : cases) {
            Pnt3d x(0.93, 0.11, 0.07);
            // The point is placed exactly on plane number c.plane of the chosen axis; the other
            // two points lie 1e-12 to either side.
            x[c.axis] = origin[c.axis] + c.plane * spacing;
            Pnt3d near[3] = {x, x, x};
            near[1][c.axis] -= delta;
            near[2][c.axis] += delta;
            *other->particles() = {particle(origin), particle(origin + Vec3d(3.75, 3.75, 3.75))};
            *system->particles() = {};
            for (const Pnt3d& p : near) {
                SmokeParticle q = particle(p, 0.1, 10.0);
                q.shape = stretched;
                system->particles()->push_back(q);
            }
            stepTo(clock->getInt("f") + 1);
            const std::string what = std::string(system->typeName().c_str()) + " axis " + std::to_string(c.axis) +
                                     " plane " + std::to_string(int(c.plane));
            const TwistOctree& cache = *static_cast<const TwistOctree*>(set->data("octree"));
            ASSERT_EQ(cache.size(), 15u) << what;
            // toGrid returns exactly the plane number on that axis, confirming that the point sits
            // on the lattice plane and not merely near it.
            ASSERT_EQ(cache.toGrid(x)[c.axis], c.plane) << what;
            // Three particles, each split once, give six.
            EXPECT_EQ(system->particles()->size(), 6u) << what;

            // The field of this frame's cache, as the node sees it.
            auto field = [&](const Pnt3d& p, Mat3d& jacobian) {
                // The gpu system answers through its own sampling calls; the CPU path asks the
                // vortex set's plugs, as in the first node test.
                if (system == gpu) {
                    jacobian = gpu->flowJacobian(p);
                    return gpu->sampleOctreeTwist(p);
                }
                set->setPnt3d("pnoisy", p);
                const TwistLog twist = set->getTwistLog("rlogNoisy");
                jacobian = set->getMat3d("jacNoisy");
                return twist;
            };
            Mat3d onPlane;
            const TwistLog twist = field(x, onPlane);
            ASSERT_GT(twist.v().length(), 0.1) << what;
            // Below the plane the Jacobian's forward step of 1e-8 takes 1e-4 of its slope from
            // the cell below: a difference of about 1e-6 here, against 1e5 with the fault.
            for (int side = 1; side < 3; ++side) {
                Mat3d beside;
                const TwistLog besideTwist = field(near[side], beside);
                // Twists must agree to 1e-9 and Jacobians to 1e-5 across the plane, the looser
                // bound covering the finite-difference slope noted above.
                for (int k = 0; k < 6; ++k) EXPECT_NEAR(twist.c[k], besideTwist.c[k], 1e-9) << what << " side " << side;
                for (int k = 0; k < 9; ++k) EXPECT_NEAR(onPlane.m[k], beside.m[k], 1e-5) << what << " side " << side;
            }
        }
    }
}

// With the vortex set deleted there is no field: the particle keeps its position, but a frame step
// still raises its age above the 1.0 it started with.
TEST_F(NodeAdvection, WithoutAVortexSetTheParticlesStayButStillAge) {
    ring(Pnt3d(0, 0, 0), 1.0, Vec3d(0, 0, 1));
    run("delete -path :VortexSet0");
    list() = {particle(Pnt3d(0.8, 0.1, 0.2), 0.1, 0.001, 1.0)};
    stepTo(1);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].position, Pnt3d(0.8, 0.1, 0.2));
    EXPECT_GT(list()[0].age, 1.0);
}

}  // namespace
