#include "graph/Plug.h"
#include "math/Random.h"
#include "math/SmoothKernel.h"
#include "sources/PlugTurbulence.h"
#include "sources/TurbulenceField.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

void expectTwistNear(const TwistLog& actual, const TwistLog& expected, double tolerance = 1e-12) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// One eddy's spin about centre c: the kernel-weighted (axis, c x axis).
TwistLog spin(const Pnt3d& c, const Vec3d& axis, double weight) {
    return TwistLog(axis * weight, c.cross(axis) * weight);
}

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

TEST(TurbulenceFieldTest, ALoneEddySpinsInPlaceAndADrivenEddyWrapsOnceIntoTheTile) {
    TurbulenceField lone = oneEddy(Pnt3d(0.4, 0.5, 0.6), Vec3d(0, 0.6, 0.8), 0.3, 2.0);
    lone.advance(0.1);
    EXPECT_NEAR((lone.eddies[0].pos - Pnt3d(0.4, 0.5, 0.6)).length(), 0.0, 1e-12);
    EXPECT_NEAR((lone.eddies[0].axis - Vec3d(0, 0.6, 0.8)).length(), 0.0, 1e-9);

    // An eddy at x = 0.99 carried in +x by the spin of a neighbour about z.
    TurbulenceField pair;
    pair.eddies = {{Pnt3d(0.99, 0.5, 0.5), Vec3d(1, 0, 0)}, {Pnt3d(0.99, 0.6, 0.5), Vec3d(0, 0, 1)}};
    pair.radiusSquared = 0.04;
    pair.strength = 50.0;
    Pnt3d expected = pair.eddies[0].pos;
    (pair.twistAt(expected) * 0.1).apply(expected);
    ASSERT_GT(expected.x, 1.0);
    pair.advance(0.1);
    EXPECT_NEAR(pair.eddies[0].pos.x, expected.x - 1.0, 1e-12);
    EXPECT_NEAR(pair.eddies[0].pos.y, expected.y, 1e-12);
    EXPECT_NEAR(pair.eddies[0].axis.length(), 1.0, 1e-12);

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

}  // namespace
