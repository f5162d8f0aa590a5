/*
 * Tests two free functions: solveQuadratic, which writes the real roots of a x^2 + b x + c into a
 * two-slot array in ascending order and returns how many it wrote, and interpolateKeys, which
 * evaluates a list of (x, y) keys at one x and reports whether it wrote a value. The quadratic
 * cases check the count, each root and that slots past the count keep their sentinel. The key
 * tests follow the curve's shape: holding the end values outside the keys, flat tangents at the
 * end keys and at extrema, centred slopes at inner keys, damping against overshoot, and finite
 * output for keys that share an x or arrive unsorted.
 */
#include "scene/CurveInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

namespace {

// One quadratic to solve: its coefficients, the tolerance passed to solveQuadratic, and the
// expected count with the roots listed ascending.
struct QuadraticCase {
    double a, b, c, eps;
    int count;
    std::vector<double> roots;
};

TEST(SolveQuadratic, RootsInAscendingOrder) {
    const QuadraticCase cases[] = {
        {1, -3, 2, 0, 2, {1, 2}},   {-1, 3, -2, 0, 2, {1, 2}}, {1, 2, 1, 0, 1, {-1}},
        {0, 2, -4, 0, 1, {2}},      {0, 0, 1, 0, 0, {}},       {1, 0, 1, 0.001, 0, {}},
        {1, 0, -1e-4, 0.001, 1, {0}},  // a discriminant within eps is one double root
    };
    for (const QuadraticCase& q : cases) {
        // 99 is a sentinel, so the last loop can tell whether a slot past the returned count was
        // written.
        double roots[2] = {99.0, 99.0};
        // ASSERT stops the test on a wrong count, so the next loop never reads q.roots past its
        // size.
        ASSERT_EQ(solveQuadratic(q.a, q.b, q.c, roots, q.eps), q.count) << q.a << " " << q.b << " " << q.c;
        for (int k = 0; k < q.count; ++k) EXPECT_NEAR(roots[k], q.roots[k], 1e-12);
        for (int k = q.count; k < 2; ++k) EXPECT_EQ(roots[k], 99.0) << "slot past the count was written";
    }
}

// y starts at an unlikely value, so a call that returns false without writing shows up in the
// comparison as well as in the failed EXPECT_TRUE.
double valueAt(const std::list<Pnt2d>& keys, double x) {
    double y = -12345.0;
    EXPECT_TRUE(interpolateKeys(keys, x, y));
    return y;
}

TEST(InterpolateKeys, TwoKeysHoldOutsideAndEaseInside) {
    const std::list<Pnt2d> keys = {{0, 0}, {10, 10}};
    EXPECT_EQ(valueAt(keys, -5), 0.0);
    EXPECT_EQ(valueAt(keys, 0), 0.0);
    // Midway t = 0.5, so 3t^2 - 2t^3 = 0.75 - 0.25 = 0.5, times 10 gives 5.
    EXPECT_NEAR(valueAt(keys, 5), 5.0, 1e-12);
    EXPECT_EQ(valueAt(keys, 10), 10.0);
    EXPECT_EQ(valueAt(keys, 15), 10.0);
    // flat at both keys: tiny steps away from a key barely change the value
    EXPECT_NEAR(valueAt(keys, 0.01), 0.0, 1e-4);
    EXPECT_NEAR(valueAt(keys, 9.99), 10.0, 1e-4);
    // ease-in-out: 3t^2 - 2t^3 scaled by 10
    EXPECT_NEAR(valueAt(keys, 2.5), 10.0 * (3 * 0.0625 - 2 * 0.015625), 1e-12);
}

// One key holds its y on both sides; with no keys the call returns false and y keeps its previous
// 42.
TEST(InterpolateKeys, SingleKeyAndNoKey) {
    EXPECT_EQ(valueAt({{3, 7}}, -100), 7.0);
    EXPECT_EQ(valueAt({{3, 7}}, 100), 7.0);
    double y = 42.0;
    EXPECT_FALSE(interpolateKeys({}, 1.0, y));
    EXPECT_EQ(y, 42.0);
}

TEST(InterpolateKeys, ExtremumKeyIsFlatAndNeverExceeded) {
    const std::list<Pnt2d> keys = {{0, 0}, {1, 1}, {2, 0}};
    EXPECT_EQ(valueAt(keys, 1), 1.0);
    // Sampled every 0.01 across both segments, a zero slope at the peak keeps either side from
    // rising above 1.
    for (double x = 0.0; x <= 2.0; x += 0.01) EXPECT_LE(valueAt(keys, x), 1.0) << x;
    EXPECT_NEAR(valueAt(keys, 0.99), 1.0, 1e-3);
    EXPECT_NEAR(valueAt(keys, 1.01), 1.0, 1e-3);
}

TEST(InterpolateKeys, InnerKeysUseCentredSlopes) {
    // (0,0) (1,1) (2,2) (3,3): at x = 1 and x = 2 the slope is the centred one (1); the first
    // and last keys are flat.
    const std::list<Pnt2d> keys = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const double h = 1e-6;
    // A central difference with h = 1e-6 estimates the curve's slope at the key itself.
    EXPECT_NEAR((valueAt(keys, 1 + h) - valueAt(keys, 1 - h)) / (2 * h), 1.0, 1e-4);
    EXPECT_NEAR((valueAt(keys, 2 + h) - valueAt(keys, 2 - h)) / (2 * h), 1.0, 1e-4);
    // Both slopes on the segment from (1, 1) to (2, 2) are 1, so the curve there is the straight
    // line and gives 1.5 exactly.
    EXPECT_NEAR(valueAt(keys, 1.5), 1.5, 1e-12);
}

TEST(InterpolateKeys, SteepNeighbourIsDampedSoTheSegmentStaysMonotonic) {
    // A big jump after a gentle segment would make a centred slope overshoot (1, 0.1).
    const std::list<Pnt2d> keys = {{0, 0}, {1, 0.1}, {2, 10}, {3, 10.5}};
    double previous = valueAt(keys, 0.0);
    for (double x = 0.0; x <= 3.0; x += 0.005) {
        const double y = valueAt(keys, x);
        // The 1e-12 slack absorbs rounding between neighbouring samples, so only a real turn back
        // fails.
        EXPECT_GE(y, previous - 1e-12) << "turns back at x = " << x;
        previous = y;
    }
}

TEST(InterpolateKeys, KeysSharingAnXGiveFiniteValues) {
    const std::list<Pnt2d> doubled = {{0, 0}, {5, 1}, {5, 3}, {10, 0}};
    for (double x = -1.0; x <= 11.0; x += 0.25) EXPECT_TRUE(std::isfinite(valueAt(doubled, x))) << x;
    // With only two keys at one x, x = 5 gives the first key's y (1) and any x past it the last
    // key's y (3).
    EXPECT_EQ(valueAt({{5, 1}, {5, 3}}, 5), 1.0);
    EXPECT_EQ(valueAt({{5, 1}, {5, 3}}, 6), 3.0);
}

TEST(InterpolateKeys, UnsortedKeysFromAFileGiveFiniteValues) {
    const std::vector<std::list<Pnt2d>> lists = {
        {{0, 0}, {10, 1}, {0, 2}, {20, 3}},  // the key after the segment lies back on its start
        {{0, 0}, {10, 1}, {5, 2}, {10, 3}, {20, 4}},
        {{0, 0}, {8, 5}, {3, -2}, {3, 7}, {12, 1}},
        {{0, 1}, {-2, 5}, {3, 4}, {3, 0}, {10, 2}},
        {{4, 0}, {4, 2}, {1, 3}, {4, 9}, {9, 1}},
    };
    // Only finiteness is checked, over a range wider than every list's keys on both sides.
    for (const auto& keys : lists)
        for (double x = -3.0; x <= 22.0; x += 0.125) EXPECT_TRUE(std::isfinite(valueAt(keys, x))) << x;
}

TEST(InterpolateKeys, NanInputWritesNothing) {
    double y = 7.0;
    // A NaN x makes the call return false and leave y untouched.
    EXPECT_FALSE(interpolateKeys({{0, 0}, {1, 1}}, std::nan(""), y));
    EXPECT_EQ(y, 7.0);
}

}  // namespace
