#include "vortex/CacheInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An affine twist field, which the trilinear blend reproduces exactly.
TwistLog affine(const Pnt3d& p) {
    return TwistLog(0.5 + p.x, -p.y, 2 * p.z, p.x - p.y, 3.0, p.z + 0.25 * p.x);
}

// The eight leaves of the cell [lo, lo + side]^3, corner i toward +x when i & 1, +y for i & 2,
// +z for i & 4, holding the affine field.
struct Cell {
    TwistOctree::Leaf leaves[8];
    TwistOctree::Leaf* corners[8];
    Cell(const Pnt3d& lo, const Vec3d& side) {
        for (int i = 0; i < 8; ++i) {
            leaves[i].position = Pnt3d(lo.x + (i & 1 ? side.x : 0), lo.y + (i & 2 ? side.y : 0), lo.z + (i & 4 ? side.z : 0));
            leaves[i].value = affine(leaves[i].position);
            corners[i] = &leaves[i];
        }
    }
};

void expectNear(const TwistLog& actual, const TwistLog& expected, const char* what) {
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(actual.c[k], expected.c[k], 1e-12) << what << " " << k;
}

TEST(CacheInterpolation, BlendsTheEightCornersAndReadsNoMissingOne) {
    Cell cell(Pnt3d(1, -2, 0.5), Vec3d(0.25, 0.5, 0.125));
    expectNear(CacheInterpolation::blend(cell.corners, Pnt3d(1.1, -1.7, 0.55)), affine(Pnt3d(1.1, -1.7, 0.55)), "inside");
    // On a lattice point: that leaf's value, exactly.
    EXPECT_EQ(CacheInterpolation::blend(cell.corners, cell.leaves[6].position), cell.leaves[6].value);
    // The fractions are not clamped: beyond the cell the field is extended.
    expectNear(CacheInterpolation::blend(cell.corners, Pnt3d(1.5, -2.5, 1)), affine(Pnt3d(1.5, -2.5, 1)), "beyond");
    for (int missing = 0; missing < 8; ++missing) {
        Cell holed(Pnt3d(0, 0, 0), Vec3d(1, 1, 1));
        holed.corners[missing] = nullptr;
        EXPECT_EQ(CacheInterpolation::blend(holed.corners, Pnt3d(0.5, 0.5, 0.5)), TwistLog::zero()) << missing;
    }
    EXPECT_EQ(CacheInterpolation::at(nullptr, Pnt3d(0, 0, 0)), TwistLog::zero());
}

TEST(CacheInterpolation, ACellFlatAlongAnAxisBlendsTheLowerCornersAlongIt) {
    // Corners clamped to the lattice's face: both positions along y coincide.
    Cell flat(Pnt3d(0, 3, 0), Vec3d(1, 0, 1));
    for (int i = 0; i < 8; ++i)
        if (i & 2) flat.leaves[i].value = TwistLog(9, 9, 9, 9, 9, 9);
    const Pnt3d x(0.25, 3.5, 0.75);
    expectNear(CacheInterpolation::blend(flat.corners, x), affine(Pnt3d(0.25, 3, 0.75)), "flat");
}

}  // namespace
