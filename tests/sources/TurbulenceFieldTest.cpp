#include "support/TwistExpect.h"

#include "graph/Plug.h"
#include "math/Random.h"
#include "math/SmoothKernel.h"
#include "sources/PlugTurbulence.h"
#include "sources/TurbulenceField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

// One eddy's spin about centre c: the kernel-weighted (axis, c x axis).
TwistLog spin(const Pnt3d& c, const Vec3d& axis, double weight) {
    return TwistLog(axis * weight, c.cross(axis) * weight);
}

// Equal to the last bit, a zero's sign and a NaN's payload included.
bool sameBits(const TwistLog& a, const TwistLog& b) {
    for (int i = 0; i < 6; ++i) {
        const double x = a[i], y = b[i];
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}

::testing::AssertionResult bitsEqual(const TwistLog& actual, const TwistLog& expected) {
    if (sameBits(actual, expected)) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << std::hexfloat;
    for (int i = 0; i < 6; ++i) text << actual[i] << (i < 5 ? ", " : " instead of ");
    for (int i = 0; i < 6; ++i) text << expected[i] << (i < 5 ? ", " : "");
    return ::testing::AssertionFailure() << text.str();
}

const TurbulenceField::Version AllVersions[] = {TurbulenceField::Version::EddyByEddy,
                                                TurbulenceField::Version::TwoLanes,
                                                TurbulenceField::Version::FourLanes};

// Leaves the process on the version it picks for itself, whatever a test forced.
class TurbulenceVersionTest : public ::testing::Test {
protected:
    void TearDown() override { TurbulenceField::useWidestVersion(); }
};

TurbulenceField oneEddy(const Pnt3d& pos, const Vec3d& axis, double radius, double strength = 1.0) {
    TurbulenceField field;
    field.eddies.push_back({pos, axis});
    field.radiusSquared = radius * radius;
    field.strength = strength;
    return field;
}

TEST(TurbulenceFieldTest, ThePositionGeneratorFollowsTheWorkedSequenceFromZero) {
    uint32_t state = 0;
    const int expected[] = {0, 21468, 9988, 22117, 3498, 16927};
    for (int value : expected) EXPECT_EQ(TurbulenceField::nextPositionDraw(state), value);
}

TEST(TurbulenceFieldTest, EveryResetPlacesTheSameEddiesWithUnitAxesFromTheSharedGenerator) {
    TurbulenceField first;
    first.reset(2);
    ASSERT_EQ(first.eddies.size(), 2u);
    const double max = Random::Max;
    EXPECT_EQ(first.eddies[0].pos, Pnt3d(0.0, 21468 / max, 9988 / max));
    EXPECT_EQ(first.eddies[1].pos, Pnt3d(22117 / max, 3498 / max, 16927 / max));
    for (const TurbulenceEddy& eddy : first.eddies) EXPECT_NEAR(eddy.axis.length(), 1.0, 1e-12);

    TurbulenceField again;
    again.reset(2);
    EXPECT_EQ(again.eddies[1].pos, first.eddies[1].pos);

    // The axes are drawn from the process-wide sequence: the same seed, the same axes.
    Random::srand(11);
    TurbulenceField seeded;
    seeded.reset(3);
    Random::srand(11);
    TurbulenceField reseeded;
    reseeded.reset(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seeded.eddies[i].axis, reseeded.eddies[i].axis);

    for (int n : {0, -4}) {
        again.reset(n);
        EXPECT_TRUE(again.eddies.empty()) << n;
    }
}

TEST(TurbulenceFieldTest, AnEddyActsOnlyWithinItsRadiusAndAcrossTheOppositeSideOfTheTile) {
    const Vec3d axis(0, 0, 1);
    const TurbulenceField field = oneEddy(Pnt3d(0.1, 0.5, 0.5), axis, 0.2, 3.0);
    // Across the face at x = 0 the image one tile up acts: the field is periodic.
    const Pnt3d across(0.95, 0.5, 0.5);
    const Pnt3d image(1.1, 0.5, 0.5);
    expectTwistNear(field.twistAt(across), spin(image, axis, 3.0 * smoothKernel(0.0225, 0.04)));
    const Pnt3d shifted(-0.05, 0.5, 0.5);
    const Vec3d u = field.twistAt(across).velocity(across);
    const Vec3d uShifted = field.twistAt(shifted).velocity(shifted);
    EXPECT_NEAR((u - uShifted).length(), 0.0, 1e-12);
    EXPECT_GT(u.length(), 0.0);
    // A spin: opposite velocities at opposite sides of the centre.
    const Pnt3d left(0.05, 0.5, 0.5), right(0.15, 0.5, 0.5);
    EXPECT_NEAR((field.twistAt(left).velocity(left) + field.twistAt(right).velocity(right)).length(), 0.0, 1e-12);
    // At the radius and beyond, nothing.
    for (const Pnt3d& far : {Pnt3d(0.3, 0.5, 0.5), Pnt3d(0.1, 0.5, 0.75), Pnt3d(0.5, 0.5, 0.5)})
        EXPECT_EQ(field.twistAt(far), TwistLog::zero());
}

TEST(TurbulenceFieldTest, WithALargeRadiusOnlyTheFirstImageInScanOrderCounts) {
    const Vec3d axis(0, 1, 0);
    const TurbulenceField field = oneEddy(Pnt3d(0.5, 0.5, 0.5), axis, 0.9);
    const Pnt3d y(0.05, 0.5, 0.5);
    // Images at x = -0.5 (first scanned) and 0.5 are both within reach; only the first counts.
    expectTwistNear(field.twistAt(y), spin(Pnt3d(-0.5, 0.5, 0.5), axis, smoothKernel(0.3025, 0.81)));
}

TEST(TurbulenceFieldTest, EveryTileShowsTheSameEddiesFadedToNothingAtTheFaces) {
    const Vec3d axis(1, 0, 0);
    const TurbulenceField field = oneEddy(Pnt3d(0.5, 0.5, 0.5), axis, 0.3);
    // Two tiles along each axis: the middle of the second tile sees the same spin in place.
    const Pnt3d inFirst(0.6, 0.5, 0.45), inSecond(1.6, 1.5, 1.45);
    const Vec3d u = field.twistTiled(inFirst, 2).velocity(inFirst);
    const Vec3d u2 = field.twistTiled(inSecond, 2).velocity(inSecond);
    EXPECT_GT(u.length(), 0.0);
    EXPECT_NEAR((u - u2).length(), 0.0, 1e-12);
    // Far from every face the faded field is the unfaded one.
    expectTwistNear(field.twistTiled(inFirst, 2), field.twistAt(inFirst));

    // An image centred on a face of tile space contributes nothing; near it, it is faded.
    const TurbulenceField onFace = oneEddy(Pnt3d(0.0, 0.5, 0.5), axis, 0.3);
    EXPECT_EQ(onFace.twistTiled(Pnt3d(0.1, 0.5, 0.5), 1), TwistLog::zero());
    EXPECT_EQ(onFace.twistTiled(Pnt3d(1.9, 0.5, 0.5), 2), TwistLog::zero());
    // The unfaded field that drives the eddies has no such factor.
    EXPECT_NE(onFace.twistAt(Pnt3d(0.1, 0.5, 0.5)), TwistLog::zero());

    const TurbulenceField nearFace = oneEddy(Pnt3d(0.15, 0.5, 0.5), axis, 0.3);
    const Pnt3d y(0.2, 0.5, 0.5);
    const double fade = 1.0 - smoothKernel(0.0225 / 0.09);
    expectTwistNear(nearFace.twistTiled(y, 1), nearFace.twistAt(y) * fade);
}

// A pair of eddies in which the spin of the second about z drives the first out in +x and +z.
TurbulenceField drivenPair(double strength) {
    TurbulenceField pair;
    pair.eddies = {{Pnt3d(0.99, 0.5, 0.5), Vec3d(1, 0, 0)}, {Pnt3d(0.99, 0.6, 0.5), Vec3d(0, 0, 1)}};
    pair.radiusSquared = 0.04;
    pair.strength = strength;
    return pair;
}

// Each coordinate below 0 or above 1 taken one tile back.
Pnt3d wrappedOnce(const Pnt3d& p) {
    Pnt3d q = p;
    for (int a = 0; a < 3; ++a) q[a] += q[a] < 0.0 ? 1.0 : q[a] > 1.0 ? -1.0 : 0.0;
    return q;
}

TEST(TurbulenceFieldTest, ALoneEddySpinsInPlaceADrivenOneWrapsOnceAndOnlyOneDrivenBeyondEveryShotsReachStays) {
    TurbulenceField lone = oneEddy(Pnt3d(0.4, 0.5, 0.6), Vec3d(0, 0.6, 0.8), 0.3, 2.0);
    lone.advance(0.1);
    EXPECT_NEAR((lone.eddies[0].pos - Pnt3d(0.4, 0.5, 0.6)).length(), 0.0, 1e-12);
    EXPECT_NEAR((lone.eddies[0].axis - Vec3d(0, 0.6, 0.8)).length(), 0.0, 1e-9);

    // Driven out of the tile, an eddy is wrapped once, however far out that leaves it: beyond
    // the tiles next to its own it adds nothing to the tile, and the wrap brings it one tile
    // nearer a step. Only where it would lie farther out than the steps of the longest shot
    // (the frames a clock counts, some 4.3e9) would it be lost for good: there both stay as they
    // were, and are counted.
    const double longestShot = 2.0 * 2147483647.0;
    const struct {
        double strength;
        bool held;
    } cases[] = {{50.0, false}, {5e6, false}, {1e12, false}, {1e13, true}, {1e300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        TurbulenceField pair = drivenPair(c.strength);
        Pnt3d expected = pair.eddies[0].pos;
        (pair.twistAt(expected) * 0.1).apply(expected);
        ASSERT_GT(expected.x, 1.0);
        ASSERT_EQ(c.held, expected.x - 1.0 > 1.0 + longestShot);
        EXPECT_EQ(pair.advance(0.1), c.held ? 2 : 0);
        if (c.held) {
            EXPECT_EQ(pair.eddies[0].pos, Pnt3d(0.99, 0.5, 0.5));
            EXPECT_EQ(pair.eddies[1].pos, Pnt3d(0.99, 0.6, 0.5));
            EXPECT_EQ(pair.eddies[1].axis, Vec3d(0, 0, 1));
        } else {
            EXPECT_EQ(pair.eddies[0].pos, wrappedOnce(expected));
            EXPECT_NEAR(pair.eddies[0].axis.length(), 1.0, 1e-12);
        }
    }

    // Without a field nothing moves, a coordinate exactly 1 included.
    TurbulenceField still = oneEddy(Pnt3d(1.0, 0.0, 0.5), Vec3d(0, 0, 1), 0.3, 0.0);
    still.advance(1.0);
    EXPECT_EQ(still.eddies[0].pos, Pnt3d(1.0, 0.0, 0.5));
}

TEST(TurbulenceFieldTest, ThePlugStartsWith64EddiesCopiesThemAndWritesNothing) {
    std::unique_ptr<Plug> a(PlugTurbulence::create(nullptr));
    std::unique_ptr<Plug> b(PlugTurbulence::create(nullptr));
    auto* field = static_cast<TurbulenceField*>(a->data());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->eddies.size(), 64u);
    EXPECT_EQ(field->strength, 1.0);
    field->eddies.resize(3);
    field->strength = 4.0;
    field->radiusSquared = 0.16;
    b->assign(field);
    const auto* copy = static_cast<TurbulenceField*>(b->data());
    ASSERT_EQ(copy->eddies.size(), 3u);
    EXPECT_EQ(copy->eddies[2].pos, field->eddies[2].pos);
    EXPECT_EQ(copy->eddies[2].axis, field->eddies[2].axis);
    EXPECT_EQ(copy->strength, 4.0);
    EXPECT_EQ(copy->radiusSquared, 0.16);
    std::ostringstream text;
    a->writeValue(text);
    EXPECT_EQ(text.str(), "");
    std::istringstream input("1 2 3");
    EXPECT_TRUE(b->readValue(input));
    EXPECT_EQ(static_cast<TurbulenceField*>(b->data())->eddies.size(), 3u);
}

TEST_F(TurbulenceVersionTest, TheWidestVersionRunsHereAndOnlyVersionsThatRunCanBeForced) {
    const TurbulenceField::Version widest = TurbulenceField::version();
    EXPECT_NE(widest, TurbulenceField::Version::EddyByEddy);
    EXPECT_TRUE(TurbulenceField::useVersion(TurbulenceField::Version::EddyByEddy));
    EXPECT_EQ(TurbulenceField::version(), TurbulenceField::Version::EddyByEddy);
    EXPECT_TRUE(TurbulenceField::useVersion(TurbulenceField::Version::TwoLanes));
    const bool four = TurbulenceField::useVersion(TurbulenceField::Version::FourLanes);
    EXPECT_EQ(TurbulenceField::version(),
              four ? TurbulenceField::Version::FourLanes : TurbulenceField::Version::TwoLanes);
    EXPECT_EQ(widest, four ? TurbulenceField::Version::FourLanes : TurbulenceField::Version::TwoLanes);
    TurbulenceField::useWidestVersion();
    EXPECT_EQ(TurbulenceField::version(), widest);
}

// Values taken from the field as it was computed before it was vectorised, eddy by eddy: saved
// scenes replay to these bits on every processor and with every version.
TEST_F(TurbulenceVersionTest, EveryVersionKeepsTheBitsTheFieldAlwaysHad) {
    struct Case {
        double radius;
        Pnt3d y;
        TwistLog tiled, unfaded;
    };
    const Case cases[] = {
        {0.5, Pnt3d(0.25, 1.5, 0.75),
         TwistLog(-0x1.af879dc7ac1dcp-4, -0x1.b71e43c8eb1a3p+0, 0x1.51ecd24f81b2ap-2, 0x1.e78cc04e5d2bcp+0,
                  -0x1.b8b866cf0833fp-4, -0x1.eeab3fcfe23p-2),
         TwistLog(0x1.67f1c88c82b2p-2, -0x1.829deb15d5f3dp+1, 0x1.799b9b94ac898p+0, 0x1.383e01f37ef69p+2,
                  -0x1.485129ca4b418p-4, -0x1.756215df996cbp+0)},
        {0.5, Pnt3d(1.125, 0.0625, 1.9375),
         TwistLog(0x1.1957f2a6c0e7ap-4, -0x1.dc28107036134p-6, 0x1.d63c6b642f391p-7, 0x1.2c7c7b252409dp-5,
                  0x1.901d3cc6cddfap-4, -0x1.23aa5dd941cbbp-4),
         TwistLog(0x1.e7b29e41630aep-2, -0x1.8a22e27f7da5p+0, 0x1.86a55b59ce9d4p-2, 0x1.654d92377113p+1,
                  0x1.a3975191c186ap-2, -0x1.c9631037bda77p+0)},
        {0.5, Pnt3d(1.0, 1.0, 1.0),
         TwistLog(-0x1.770927df8ed28p-1, -0x1.bcba26e5db942p-1, 0x1.5ab8566dc6393p+1, 0x1.8dbceccf1bbbcp+1,
                  -0x1.b29dd72a7e0e6p+1, -0x1.ff5537f5f7efcp-3),
         TwistLog(-0x1.770927df8ed28p-1, -0x1.bcba26e5db93ap-1, 0x1.5ab8566dc6393p+1, 0x1.8dbceccf1bbbap+1,
                  -0x1.b29dd72a7e0e6p+1, -0x1.ff5537f5f7edcp-3)},
        // A radius beyond half a tile: eddies with several images in reach along an axis.
        {0.8, Pnt3d(0.5, 0.5, 0.5),
         TwistLog(0x1.db35a79bc49bap-2, -0x1.a349ee39dc7c6p-3, -0x1.424cfa863a253p-1, -0x1.8005b435aeffap-4,
                  0x1.ef9e032b83715p-2, -0x1.628b95c746c68p-2),
         TwistLog(0x1.ce8904d92451fp+0, -0x1.19aacc480de5bp+1, -0x1.f736d7de2e992p-1, 0x1.bb689a3428aaap-2,
                  0x1.7167023ff5e17p+0, -0x1.c963bc70bb21cp+0)},
        {0.8, Pnt3d(1.125, 0.0625, 1.9375),
         TwistLog(0x1.1eff4feb64c46p-3, -0x1.b494bb8f9c71p-6, 0x1.80b7fd28aa5b2p-6, 0x1.66a25c01e1634p-5,
                  0x1.89f5122da9199p-3, -0x1.6042867abc41ep-4),
         TwistLog(0x1.67a5e37eb7a76p+0, -0x1.456294c297608p+1, 0x1.a1a5f7cb3a612p-4, 0x1.12d8d55781b5p+2,
                  0x1.b9f72fd8471e6p+0, -0x1.8e54dd070d433p+1)},
    };
    for (TurbulenceField::Version version : AllVersions) {
        if (!TurbulenceField::useVersion(version)) continue;
        for (const Case& c : cases) {
            // 37 eddies: nine full groups of four and one short one.
            Random::srand(7);
            TurbulenceField field;
            field.reset(37);
            field.strength = 2.0;
            field.radiusSquared = c.radius * c.radius;
            EXPECT_TRUE(bitsEqual(field.twistTiled(c.y, 2), c.tiled)) << int(version) << " " << c.radius;
            EXPECT_TRUE(bitsEqual(field.twistAt(c.y), c.unfaded)) << int(version) << " " << c.radius;
        }
    }
}

// Random points over the tiles and the faces of tile space, points on the tiles' faces and half a
// tile from an eddy (where the image in reach changes), for eddy counts that leave groups short,
// radii below, at and beyond half a tile, and radii that reach nothing.
TEST_F(TurbulenceVersionTest, EveryVersionGivesTheBitsOfTheEddyByEddySum) {
    std::mt19937 random(20240611);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int count : {1, 2, 3, 5, 32, 67}) {
        Random::srand(unsigned(count));
        TurbulenceField field;
        field.reset(count);
        field.strength = 1.5;
        for (int repeat : {1, 2, 3}) {
            std::uniform_real_distribution<double> coordinate(-0.25, repeat + 0.25);
            std::vector<Pnt3d> points;
            for (int i = 0; i < 200; ++i) points.emplace_back(coordinate(random), coordinate(random), coordinate(random));
            for (int i = 0; i <= repeat; ++i) points.emplace_back(double(i), 0.5, double(repeat - i));
            const Pnt3d& e = field.eddies[0].pos;
            for (double h : {0.5, std::nextafter(0.5, 0.0), std::nextafter(0.5, 1.0)})
                for (const Pnt3d& p : {Pnt3d(e.x + h, e.y, e.z), Pnt3d(e.x, e.y - h, e.z), Pnt3d(e.x + h, e.y + h, e.z - h)})
                    points.push_back(p);
            for (double radius : {0.5, 0.3, std::nextafter(0.5, 1.0), 0.75, 1.0, 1.7, 0.0, -0.5, nan, inf}) {
                field.radiusSquared = radius * radius;
                TurbulenceField::useVersion(TurbulenceField::Version::EddyByEddy);
                std::vector<TwistLog> tiled, unfaded;
                for (const Pnt3d& p : points) {
                    tiled.push_back(field.twistTiled(p, repeat));
                    unfaded.push_back(field.twistAt(p));
                }
                for (TurbulenceField::Version version : AllVersions) {
                    if (!TurbulenceField::useVersion(version)) continue;
                    for (size_t i = 0; i < points.size(); ++i) {
                        ASSERT_TRUE(bitsEqual(field.twistTiled(points[i], repeat), tiled[i]))
                            << "version " << int(version) << ", " << count << " eddies, repeat " << repeat
                            << ", radius " << radius << ", point " << i;
                        ASSERT_TRUE(bitsEqual(field.twistAt(points[i]), unfaded[i]))
                            << "version " << int(version) << ", " << count << " eddies, radius " << radius
                            << ", point " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
