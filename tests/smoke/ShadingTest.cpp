/*
 * Tests SelfShadowing's light frame and its shade pass over a SmokeParticleList. The two helpers
 * build small spherical particles and inputs of a chosen transparency and light; each test shades
 * a list, then reads every particle's transmittance and, where it matters, the order the pass
 * leaves the list in. LightFrame::of is checked for the orthonormal frame it makes from any light
 * vector, including those whose squared length overflows or underflows and those with no direction
 * at all.
 */
#include "smoke/SelfShadowing.h"
#include "support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A particle whose shape matrix is 0.01 times the identity; an age of 0 stands for one not yet
// born.
SmokeParticle at(const Pnt3d& p, double mass = 0.001, double age = 1.0) {
    SmokeParticle q;
    q.position = p;
    q.shape = Mat3d(0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01);
    q.mass = mass;
    q.age = age;
    return q;
}

// Only transparency and light are set; every other field of Inputs keeps its default.
SelfShadowing::Inputs inputs(double transparency = 0.5, const Vec3d& light = Vec3d(0, 0, -1)) {
    SelfShadowing::Inputs in;
    in.transparency = transparency;
    in.light = light;
    return in;
}

// The three vectors are compared exactly, and v is l cross u: (0,0,-1) × (0,1,0) = (1,0,0).
TEST(SelfShadowing, TheLightFrameFromAboveHasUAlongYAndVAlongX) {
    const SelfShadowing::LightFrame frame = SelfShadowing::LightFrame::of(Vec3d(0, 0, -1));
    EXPECT_EQ(frame.u, Vec3d(0, 1, 0));
    EXPECT_EQ(frame.v, Vec3d(1, 0, 0));
    EXPECT_EQ(frame.l, Vec3d(0, 0, -1));
}

// For every case, l must match the expected unit direction and u must be a unit vector
// perpendicular to it, with v equal to l cross u, all to 1e-15. For (1e200, 1e200, 0) squaring
// each component overflows, yet the expected direction is still (√½, √½, 0), so the length must be
// found without overflow; zero, NaN and infinite lights all fall back to (0,0,-1).
TEST(SelfShadowing, AnyFiniteNonZeroLightKeepsItsDirectionWhateverItsLength) {
    const double r = std::sqrt(0.5);
    const struct {
        const char* what;
        Vec3d light;
        Vec3d direction;
    } cases[] = {
        {"ordinary", Vec3d(0, 3, -4), Vec3d(0, 0.6, -0.8)},
        {"its square overflows", Vec3d(1e200, 1e200, 0), Vec3d(r, r, 0)},
        {"the largest numbers", Vec3d(-1.7e308, 0, 1.7e308), Vec3d(-r, 0, r)},
        {"its square underflows", Vec3d(1e-200, 0, 0), Vec3d(1, 0, 0)},
        {"below the normal numbers", Vec3d(0, -4e-320, 0), Vec3d(0, -1, 0)},
        // only a light without a direction falls back to one from above
        {"zero", Vec3d(0, 0, 0), Vec3d(0, 0, -1)},
        {"not a number", Vec3d(NaN, 0, 1), Vec3d(0, 0, -1)},
        {"not a number last", Vec3d(1, 0, NaN), Vec3d(0, 0, -1)},
        {"infinite", Vec3d(std::numeric_limits<double>::infinity(), 0, 0), Vec3d(0, 0, -1)},
    };
    for (const auto& c : cases) {
        const SelfShadowing::LightFrame frame = SelfShadowing::LightFrame::of(c.light);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame.l[k], c.direction[k], 1e-15) << c.what << " " << k;
        EXPECT_NEAR(frame.u.length(), 1.0, 1e-15) << c.what;
        EXPECT_NEAR(frame.u.dot(frame.l), 0.0, 1e-15) << c.what;
        EXPECT_NEAR((frame.v - frame.l.cross(frame.u)).length(), 0.0, 1e-15) << c.what;
    }
}

// With the light along -z the pass sorts the list so that higher z comes first. In the column case
// the particle beside the column, at (0.1,0,0.01), reads 0.953665 like either unshadowed one side
// by side, while each particle further down the column reads less. Ten times the mass dims far
// more, and the case named opaque, transparency 1.0 and mass 0.02, leaves both particles at 0.
TEST(SelfShadowing, ParticlesDimTheLightOfThoseBehindThem) {
    const struct {
        const char* what;
        double mass;
        double transparency;
        std::vector<Pnt3d> positions;
        std::vector<Pnt3d> order;  // after the pass
        std::vector<double> transmittance;  // in that order
    } cases[] = {
        {"side by side", 0.001, 0.5, {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)}, {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)},
         {0.953665, 0.953665}},
        {"a column and one beside it", 0.001, 0.5,
         {Pnt3d(0, 0, 0.02), Pnt3d(0, 0, 0.01), Pnt3d(0, 0, 0), Pnt3d(0.1, 0, 0.01)},
         {Pnt3d(0, 0, 0.02), Pnt3d(0, 0, 0.01), Pnt3d(0.1, 0, 0.01), Pnt3d(0, 0, 0)},
         {0.952247, 0.898801, 0.953665, 0.845397}},
        {"heavier", 0.01, 0.5, {Pnt3d(0, 0, 0.02), Pnt3d(0, 0, 0.01), Pnt3d(0, 0, 0), Pnt3d(0.1, 0, 0.01)},
         {Pnt3d(0, 0, 0.02), Pnt3d(0, 0, 0.01), Pnt3d(0.1, 0, 0.01), Pnt3d(0, 0, 0)},
         {0.57071, 0.287359, 0.580497, 0.135334}},
        {"opaque", 0.02, 1.0, {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)}, {Pnt3d(0, 0, 0), Pnt3d(1, 0, 0)}, {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SmokeParticleList list;
        for (const Pnt3d& p : c.positions) list.push_back(at(p, c.mass));
        SelfShadowing::shade(list, inputs(c.transparency));
        ASSERT_EQ(list.size(), c.order.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].position, c.order[i]) << c.what << " " << i;
            // 5e-6 allows for expected values given to six digits.
            EXPECT_NEAR(list[i].transmittance, c.transmittance[i], 5e-6) << c.what << " " << i;
        }
    }
}

// An age of 0 leaves its own transmittance at exactly 1, and the particle beside it reads the
// lone-particle 0.953665, so the unborn one casts no shadow.
TEST(SelfShadowing, AParticleNotYetBornCastsNoShadow) {
    SmokeParticleList list = {at(Pnt3d(0, 0, 0), 0.001, 0.0), at(Pnt3d(1, 0, 0))};
    SelfShadowing::shade(list, inputs());
    EXPECT_EQ(list[0].transmittance, 1.0);
    EXPECT_NEAR(list[1].transmittance, 0.953665, 5e-6);
}

// Each case pushes the pass to an edge: one particle, three at one point, one on the far face, a
// light of length 3, a light with no direction or with NaN, and positions at ±1e300.
TEST(SelfShadowing, EveryParticleGetsATransmittanceInTheUnitRange) {
    const struct {
        const char* what;
        std::vector<Pnt3d> positions;
        Vec3d light;
    } cases[] = {
        {"one particle", {Pnt3d(3, -2, 7)}, Vec3d(0, 0, -1)},
        {"all at one place", {Pnt3d(1, 1, 1), Pnt3d(1, 1, 1), Pnt3d(1, 1, 1)}, Vec3d(0, 0, -1)},
        // the depth extent is the largest: the last particle lies on the cube's far face
        {"on the far face", {Pnt3d(0, 0, 0), Pnt3d(0.01, 0, -0.5), Pnt3d(0, 0, -1)}, Vec3d(0, 0, -1)},
        {"far face with a long light", {Pnt3d(0, 0, 0), Pnt3d(0, 0, -1)}, Vec3d(0, 0, -3)},
        {"no light", {Pnt3d(0, 0, 0), Pnt3d(0, 0, -0.01)}, Vec3d(0, 0, 0)},
        {"light without a number", {Pnt3d(0, 0, 0), Pnt3d(0, 0, -0.01)}, Vec3d(NaN, 0, 1)},
        {"far apart", {Pnt3d(-1e300, 0, 0), Pnt3d(1e300, 0, 0)}, Vec3d(0, 0, -1)},
    };
    for (const auto& c : cases) {
        SmokeParticleList list;
        for (const Pnt3d& p : c.positions) list.push_back(at(p, 0.001));
        SelfShadowing::shade(list, inputs(0.5, c.light));
        for (const SmokeParticle& p : list) {
            EXPECT_GE(p.transmittance, 0.0) << c.what;
            EXPECT_LE(p.transmittance, 1.0) << c.what;
        }
        // A particle in the light's path of no other still dims its own light a little.
        EXPECT_LT(list.front().transmittance, 1.0) << c.what;
        // The last particle is never darkened to near 0 by any of these edges.
        EXPECT_GT(list.back().transmittance, 0.5) << c.what;
    }
    // A lone particle reads its own attenuation, like an unshadowed one of a larger cloud (how
    // much depends on where it falls between grid points).
    SmokeParticleList lone = {at(Pnt3d(3, -2, 7))};
    SelfShadowing::shade(lone, inputs());
    // The bounds bracket the 0.953665 an unshadowed particle reads in the cases above.
    EXPECT_GT(lone[0].transmittance, 0.94);
    EXPECT_LT(lone[0].transmittance, 0.97);
}

// A light of length 7.5 must shade the column within 1e-12 of the unit light, so only the light's
// direction enters the pass.
TEST(SelfShadowing, ALightOfAnyLengthShadesLikeTheUnitLight) {
    const std::vector<Pnt3d> positions = {Pnt3d(0, 0, 0.02), Pnt3d(0, 0, 0.01), Pnt3d(0, 0, 0)};
    SmokeParticleList unit, longer;
    for (const Pnt3d& p : positions) {
        unit.push_back(at(p));
        longer.push_back(at(p));
    }
    SelfShadowing::shade(unit, inputs(0.5, Vec3d(0, 0, -1)));
    SelfShadowing::shade(longer, inputs(0.5, Vec3d(0, 0, -7.5)));
    for (std::size_t i = 0; i < unit.size(); ++i) EXPECT_NEAR(longer[i].transmittance, unit[i].transmittance, 1e-12);
}

}  // namespace
