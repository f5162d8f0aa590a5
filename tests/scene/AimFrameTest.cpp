/*
 * Tests AimFrame::lookingAt and the Euler conversions on worked cases. The frame's z is the unit
 * vector from the target to the eye, so -z is the view. eulerAnglesOf turns the frame's matrix
 * into angles, and eulerRotation must turn those angles back into the same matrix. The degenerate
 * cases, eye on target and up along the view, must still give finite angles.
 */
#include "scene/AimFrame.h"
#include "scene/EulerRotation.h"

#include "MatrixExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One worked case: the inputs of lookingAt, then the expected axes and Euler angles.
struct AimCase {
    Pnt3d eye, target;
    Vec3d up;
    Vec3d x, y, z, angles;
};

TEST(AimFrame, FramesAndAnglesOfTheWorkedCases) {
    const double h = std::sqrt(0.5);
    // First case: z is (0,-5,5) over its length 5*sqrt(2), which is (0,-h,h); y is z cross x,
    // which is (0,h,h).
    const AimCase cases[] = {
        {{0, -5, 5}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, h, h}, {0, -h, h}, {-45, 0, 0}},
        {{5, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {-90, 0, -90}},
        // eye on the target: z and x stay zero, y is the up vector
        {{1, 2, 3}, {1, 2, 3}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {-90, 0, 0}},
    };
    for (const AimCase& c : cases) {
        const AimFrame f = AimFrame::lookingAt(c.eye, c.target, c.up);
        expectVecNear(f.x, c.x, 1e-15);
        expectVecNear(f.y, c.y, 1e-15);
        expectVecNear(f.z, c.z, 1e-15);
        // Angles get a looser tolerance than the axes because they pass through inverse
        // trigonometry.
        expectVecNear(eulerAnglesOf(f.matrix()), c.angles, 1e-12);
    }
}

TEST(AimFrame, AnglesRebuildTheFrameSoMinusZLooksAtTheTarget) {
    const Pnt3d eyes[] = {{5, 0, 0}, {3, -4, 2}, {-1, -2, 7}, {0.5, 6, -3}};
    for (const Pnt3d& eye : eyes) {
        const Pnt3d target(0.25, -0.5, 1.0);
        const AimFrame f = AimFrame::lookingAt(eye, target, Vec3d(0, 0, 1));
        // Rebuilding from the angles must give the frame's own matrix, so the angles lose nothing.
        const Mat4d rebuilt = eulerRotation(eulerAnglesOf(f.matrix()));
        expectMatNear(rebuilt, f.matrix(), 1e-12);
        Vec3d minusZ(0, 0, -1);
        rebuilt.applyVector(minusZ);
        expectVecNear(minusZ, (target - eye).normalized(), 1e-12);
    }
}

TEST(AimFrame, UpAlongTheViewLeavesYAndXZero) {
    // Up (0,0,1) is parallel to the view (0,0,-5), so the cross product that makes x vanishes.
    const AimFrame f = AimFrame::lookingAt(Pnt3d(0, 0, 5), Pnt3d(0, 0, 0), Vec3d(0, 0, 1));
    expectVecNear(f.y, Vec3d(0, 0, 0));
    expectVecNear(f.x, Vec3d(0, 0, 0));
    const Vec3d angles = eulerAnglesOf(f.matrix());
    EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
}

}  // namespace
