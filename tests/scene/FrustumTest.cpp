/*
 * Checks that Frustum::fromMatrices builds its planes as (a, b, c, d) with a x + b y + c z + d >=
 * 0 inside, from an identity projection times a model-view that shifts the box by 5 along x.
 */
#include "scene/Frustum.h"

#include <gtest/gtest.h>

namespace {

TEST(Frustum, PlanesFromProjectionTimesModelView) {
    // An orthographic box [-1, 1]^3 moved so that it is centred on (5, 0, 0).
    const Frustum f = Frustum::fromMatrices(Mat4d::identity(), Mat4d::translation(Vec3d(-5, 0, 0)));
    // Left x - 4 >= 0 and right 6 - x >= 0 bound x to [4, 6]; near z + 1 >= 0 bounds z from below.
    const double left[4] = {1, 0, 0, -4}, right[4] = {-1, 0, 0, 6}, nearPlane[4] = {0, 0, 1, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(f.planes[Frustum::Left][c], left[c]);
        EXPECT_EQ(f.planes[Frustum::Right][c], right[c]);
        EXPECT_EQ(f.planes[Frustum::Near][c], nearPlane[c]);
    }
    EXPECT_TRUE(f.contains(Pnt3d(5, 0, 0)));
    // A point on three faces at once counts as inside.
    EXPECT_TRUE(f.contains(Pnt3d(4, -1, 1)));
    EXPECT_FALSE(f.contains(Pnt3d(0, 0, 0)));
    EXPECT_FALSE(f.contains(Pnt3d(5, 1.5, 0)));
    EXPECT_FALSE(f.contains(Pnt3d(5, 0, -1.01)));
}

}  // namespace
