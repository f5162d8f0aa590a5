#pragma once

#include "math/BBox3d.h"
#include "math/Mat4d.h"
#include "math/OCell.h"
#include "math/Pnt3d.h"

#include <cmath>
#include <cstdint>

// The parts of Octree that do not depend on its value type: choosing the lattice, the
// lattice transforms, rounding to lattice points and cells, and the outline drawing.
class OctreeLattice {
public:
    // Wider lattices are refused: lattice coordinates must stay far inside 32 bits, and no
    // field cache or item grid needs a billion cells per side.
    static constexpr double maxCellsPerSide = 1073741824.0;  // 2^30

    // Grows the two shorter sides of bounds symmetrically to the longest one.
    static void makeCubic(BBox3d& bounds);
    // The lattice size for a cube of bounds' x extent and cells of cellSize: the least power
    // of two t not below the number of whole cells, size = t - 1, at least 2. Writes an
    // "Error: " line and returns false for a cell size that is not positive and finite, a box
    // that is not finite, or a lattice wider than maxCellsPerSide.
    static bool sizeFor(const BBox3d& cube, double cellSize, uint32_t& size);
    // Whether the cube is wider than maxCellsPerSide cells of cellSize, so that sizeFor refuses
    // it for that reason alone (false for a cell size or a box it refuses for another).
    static bool tooWide(const BBox3d& cube, double cellSize);
    // The side of the widest cube that sizeFor takes for cells of cellSize: a cell short of the
    // limit, so that rounding the side to cells keeps it within.
    static double widestSide(double cellSize) { return cellSize * (maxCellsPerSide - 1.0); }
    // The first level bit of the descent: the least power of two b with 2b > size.
    static uint32_t topLevel(uint32_t size);

    // Lattice coordinates to world: scale by (max - min) / size, then translate to min.
    static Mat4d gridToWorld(const BBox3d& bounds, uint32_t size);
    // The exact inverse of such a matrix; false (out untouched) when a spacing is zero or
    // the inverse would not be finite.
    static bool invertGrid(const Mat4d& gridToWorld, Mat4d& worldToGrid);

    // g rounded to its nearest lattice point, ties to even. g must lie within 0 .. 2^32 - 1.
    static OCell nearestCell(const Pnt3d& g);
    // g rounded to its nearest lattice point; false when that is not within 0 .. size (or g
    // is not a number).
    static bool nearestPointWithin(const Pnt3d& g, uint32_t size, Pnt3d& rounded);
    // The 8 lattice points of the cell that holds g, corner i toward +x when i & 1, +y for
    // i & 2, +z for i & 4: on each axis the lattice point at or below g and the one above it,
    // clamped to 0 .. size. A point on a plane of the lattice belongs to the cell above the
    // plane, as do the points just beyond it: the cache filled around a point and the blend
    // read there take the same cell, and the blend is continuous across every plane. False
    // when g has a coordinate that is not a number, so it has no corners.
    static bool cornerPoints(const Pnt3d& g, uint32_t size, Pnt3d corners[8]) {
        if (std::isnan(g.x) || std::isnan(g.y) || std::isnan(g.z)) return false;
        const double n = double(size);
        double x[2], y[2], z[2];
        cellSpan(g.x, n, x);
        cellSpan(g.y, n, y);
        cellSpan(g.z, n, z);
        for (int i = 0; i < 8; ++i) corners[i] = Pnt3d(x[i & 1], y[(i >> 1) & 1], z[(i >> 2) & 1]);
        return true;
    }
    static Pnt3d worldPosition(const Mat4d& gridToWorld, const OCell& cell);
    static Pnt3d worldPosition(const Mat4d& gridToWorld, const Pnt3d& latticePoint);

    // The twelve edges of bounds, in the current colour.
    static void drawOutline(const BBox3d& bounds);

private:
    // Rounds 0 <= g < 2^51 to the nearest integer, ties to even, as nearbyint does in the
    // default rounding mode: adding 1.5 * 2^52 leaves no bits below the unit. Inline, where
    // nearbyint is a library call, and item look-ups run it for every query point.
    static double roundSmall(double g) {
        const double shift = 6755399441055744.0;
        return (g + shift) - shift;
    }
    // The lower and upper lattice coordinates of the cell that holds g along one axis. Beyond
    // the lattice both are its face, so the face's value holds out there.
    static void cellSpan(double g, double size, double span[2]) {
        if (g < 0.0) {
            span[0] = span[1] = 0.0;
        } else if (g >= size) {
            span[0] = span[1] = size;
        } else {
            // 0 <= g < size < 2^32: truncation is the floor, and no library call.
            span[0] = double(uint32_t(g));
            span[1] = span[0] + 1.0;
        }
    }
};
