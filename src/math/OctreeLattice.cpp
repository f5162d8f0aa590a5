/*
 * Implements the lattice helpers behind the octree: makeCubic squares a box, sizeFor validates the
 * cell size and box and picks the lattice size, gridToWorld and invertGrid map between lattice
 * coordinates and world, the rounding helpers turn lattice coordinates into cells or points, and
 * drawOutline draws a box with immediate-mode OpenGL. sizeFor and tooWide read only the x extent,
 * so a caller makes the box cubic first. Every refusal is reported through reportError on stderr.
 */
#include "math/OctreeLattice.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace {

void growAbout(double& lo, double& hi, double side) {
    // Half the shortfall goes to each end, so the midpoint stays put: lo 0, hi 2, side 6 gives
    // grow 2 and the span -2 .. 4. A span already longer than side shrinks by the same rule.
    const double grow = (side - (hi - lo)) / 2.0;
    lo -= grow;
    hi += grow;
}

bool isFinite(const BBox3d& box) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(box[i])) return false;
    return true;
}

template <class V>
void reportError(const char* before, V value, const char* after) {
    std::ostringstream text;
    // The classic locale keeps numbers printed with a '.' decimal point and no digit grouping,
    // whatever the global locale is.
    text.imbue(std::locale::classic());
    text << "Error: " << before << value << after << '\n';
    std::fputs(text.str().c_str(), stderr);
}

}  // namespace

void OctreeLattice::makeCubic(BBox3d& b) {
    const double dx = b.hi.x - b.lo.x, dy = b.hi.y - b.lo.y, dz = b.hi.z - b.lo.z;
    // The longest axis is kept and the other two grow to it; on equal extents x is chosen before
    // y, and y before z.
    if (dx >= dy && dx >= dz) {
        growAbout(b.lo.y, b.hi.y, dx);
        growAbout(b.lo.z, b.hi.z, dx);
    } else if (dy >= dz) {
        growAbout(b.lo.z, b.hi.z, dy);
        growAbout(b.lo.x, b.hi.x, dy);
    } else {
        growAbout(b.lo.x, b.hi.x, dz);
        growAbout(b.lo.y, b.hi.y, dz);
    }
}

bool OctreeLattice::sizeFor(const BBox3d& cube, double cellSize, uint32_t& size) {
    // Written as !(cellSize > 0.0) so that a NaN cell size is refused along with zero and negative
    // ones.
    if (!(cellSize > 0.0) || !std::isfinite(cellSize)) {
        reportError("octree cell size ", cellSize, " is not a positive finite number");
        return false;
    }
    if (!isFinite(cube)) {
        reportError("octree bounds are not finite", "", "");
        return false;
    }
    if (tooWide(cube, cellSize)) {
        reportError("octree cell size ", cellSize, " makes the lattice too large");
        return false;
    }
    // Worked example: extent 10 with cell 1 gives n 10, t runs 1, 2, 4, 8, 16 and size is 15; an
    // extent of half a cell gives n 0, t 1, and size is clamped up to 2.
    const double cells = (cube.hi.x - cube.lo.x) / cellSize;
    // A box turned inside out counts as no cells wide.
    const int n = cells > 1.0 ? int(cells) : 0;
    uint32_t t = 1;
    while (int64_t(t) < n) t *= 2;
    size = std::max<uint32_t>(t - 1, 2);
    return true;
}

bool OctreeLattice::tooWide(const BBox3d& cube, double cellSize) {
    if (!(cellSize > 0.0) || !std::isfinite(cellSize) || !isFinite(cube)) return false;
    // A huge extent over a tiny cell can overflow the ratio to infinity, which fails the <= test
    // and counts as too wide.
    return !((cube.hi.x - cube.lo.x) / cellSize <= maxCellsPerSide);
}

uint32_t OctreeLattice::topLevel(uint32_t size) {
    uint32_t bit = 1;
    while (bit <= size / 2) bit *= 2;
    return bit;
}

Mat4d OctreeLattice::gridToWorld(const BBox3d& b, uint32_t size) {
    // Lattice point 0 maps to lo and lattice point size maps to hi on each axis.
    const double n = double(size);
    return Mat4d((b.hi.x - b.lo.x) / n, 0, 0, b.lo.x,
                 0, (b.hi.y - b.lo.y) / n, 0, b.lo.y,
                 0, 0, (b.hi.z - b.lo.z) / n, b.lo.z,
                 0, 0, 0, 1);
}

bool OctreeLattice::invertGrid(const Mat4d& g, Mat4d& inverse) {
    double reciprocal[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double spacing = g(axis, axis);
        // The reciprocal is also checked, because a tiny nonzero spacing can give an infinite
        // reciprocal; inverse is assigned only after all three axes pass, so a false return leaves
        // it as it was.
        reciprocal[axis] = 1.0 / spacing;
        if (spacing == 0.0 || !std::isfinite(spacing) || !std::isfinite(reciprocal[axis])) return false;
    }
    // Each translation is -offset / spacing, so the world point lo maps back to lattice 0.
    inverse = Mat4d(reciprocal[0], 0, 0, -g(0, 3) * reciprocal[0],
                    0, reciprocal[1], 0, -g(1, 3) * reciprocal[1],
                    0, 0, reciprocal[2], -g(2, 3) * reciprocal[2],
                    0, 0, 0, 1);
    return true;
}

OCell OctreeLattice::nearestCell(const Pnt3d& g) {
    // roundSmall is only exact for 0 <= g < 2^51, and the result is then converted to uint32_t, so
    // each coordinate must already lie within the lattice.
    return OCell{uint32_t(roundSmall(g.x)), uint32_t(roundSmall(g.y)), uint32_t(roundSmall(g.z))};
}

bool OctreeLattice::nearestPointWithin(const Pnt3d& g, uint32_t size, Pnt3d& rounded) {
    // A NaN coordinate stays NaN after nearbyint and fails every comparison, so the function
    // returns false.
    rounded = Pnt3d(std::nearbyint(g.x), std::nearbyint(g.y), std::nearbyint(g.z));
    const double n = double(size);
    return rounded.x >= 0.0 && rounded.x <= n && rounded.y >= 0.0 && rounded.y <= n
        && rounded.z >= 0.0 && rounded.z <= n;
}

Pnt3d OctreeLattice::worldPosition(const Mat4d& gridToWorld, const OCell& cell) {
    return worldPosition(gridToWorld, Pnt3d(double(cell.x), double(cell.y), double(cell.z)));
}

Pnt3d OctreeLattice::worldPosition(const Mat4d& gridToWorld, const Pnt3d& latticePoint) {
    Pnt3d p = latticePoint;
    // Mat4d::apply transforms p in place, so the copy keeps latticePoint untouched.
    gridToWorld.apply(p);
    return p;
}

void OctreeLattice::drawOutline(const BBox3d& b) {
    const double x = b.lo.x, y = b.lo.y, z = b.lo.z;
    const double X = b.hi.x, Y = b.hi.y, Z = b.hi.z;
    // The strip's ten vertices trace nine edges, and the three GL_LINES pairs add the remaining
    // three. Both blocks need a current OpenGL context.
    glBegin(GL_LINE_STRIP);
    glVertex3d(X, Y, Z); glVertex3d(X, y, Z); glVertex3d(x, y, Z); glVertex3d(x, y, z);
    glVertex3d(X, y, z); glVertex3d(X, Y, z); glVertex3d(x, Y, z); glVertex3d(x, Y, Z);
    glVertex3d(X, Y, Z); glVertex3d(X, Y, z);
    glEnd();
    glBegin(GL_LINES);
    glVertex3d(X, y, Z); glVertex3d(X, y, z);
    glVertex3d(x, Y, Z); glVertex3d(x, y, Z);
    glVertex3d(x, Y, z); glVertex3d(x, y, z);
    glEnd();
}
