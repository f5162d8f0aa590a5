#include "math/EmitterFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

void expectVecNear(const Vec3d& actual, const Vec3d& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

struct FrameCase {
    Vec3d direction;
    Vec3d ex, ey, ez;
};

// Ties go to the later axis: x only when strictly smallest, y only when strictly below z.
TEST(EmitterFrame, AxesFollowTheSmallestComponentRuleWithItsTies) {
    const FrameCase cases[] = {
        {Vec3d(0, 0, 1), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)},
        {Vec3d(0, 0, 5), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)},
        {Vec3d(2, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1), Vec3d(1, 0, 0)},
        {Vec3d(0, 3, 0), Vec3d(-1, 0, 0), Vec3d(0, 0, 1), Vec3d(0, 1, 0)},
        // A zero direction degenerates without NaN: ez and ex zero, ey the z axis.
        {Vec3d(0, 0, 0), Vec3d(0, 0, 0), Vec3d(0, 0, 1), Vec3d(0, 0, 0)},
    };
    for (const FrameCase& c : cases) {
        const EmitterFrame f = EmitterFrame::about(c.direction);
        expectVecNear(f.ez, c.ez, "ez");
        expectVecNear(f.ey, c.ey, "ey");
        expectVecNear(f.ex, c.ex, "ex");
    }
}

TEST(EmitterFrame, IsRightHandedAndOrthonormalForAnyDirection) {
    for (const Vec3d& d : {Vec3d(1, 1, 1), Vec3d(-0.3, 2.0, 0.1), Vec3d(0, 1, 1), Vec3d(1e-9, -4, 3)}) {
        const EmitterFrame f = EmitterFrame::about(d);
        EXPECT_NEAR(f.ex.length(), 1.0, 1e-12);
        EXPECT_NEAR(f.ey.length(), 1.0, 1e-12);
        EXPECT_NEAR(f.ex.dot(f.ey), 0.0, 1e-12);
        EXPECT_NEAR(f.ey.dot(f.ez), 0.0, 1e-12);
        expectVecNear(f.ex.cross(f.ey), f.ez, "ex x ey");
        expectVecNear(f.ez * d.length(), d, "ez along d");
    }
    const EmitterFrame between = EmitterFrame::between(Pnt3d(1, 2, 3), Pnt3d(1, 2, 1));
    expectVecNear(between.ez, Vec3d(0, 0, -1), "between");
}

// A direction some 1.3e154 long or longer squares past the largest double: its frame is that of
// the same direction at length 1, not the degenerate frame of no direction.
TEST(EmitterFrame, ADirectionTooLongToSquareKeepsItsFrame) {
    for (const Vec3d& d : {Vec3d(0, 0, 1e155), Vec3d(-3e200, 1e200, 2e199), Vec3d(1.7e308, -1.7e308, 1e308)}) {
        const EmitterFrame f = EmitterFrame::about(d);
        const EmitterFrame unit = EmitterFrame::about(d / std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}));
        expectVecNear(f.ez, unit.ez, "ez");
        expectVecNear(f.ey, unit.ey, "ey");
        expectVecNear(f.ex, unit.ex, "ex");
        EXPECT_NEAR(f.ez.length(), 1.0, 1e-12);
    }
}

TEST(EmitterFrame, PlacedMatrixHasTheAxesAsColumnsAndTheOriginAsTranslation) {
    const EmitterFrame f = EmitterFrame::about(Vec3d(2, 0, 0));
    const Mat4d m = f.placedAt(Pnt3d(4, 5, 6));
    const double expected[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 4, 5, 6, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
}

}  // namespace
