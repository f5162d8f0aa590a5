#pragma once

#include "math/BBox3d.h"
#include "math/Mat4d.h"
#include "math/OInternal.h"
#include "math/OLeaf.h"
#include "math/OSphere.h"
#include "math/OctreeLattice.h"
#include "math/Pnt3d.h"

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

// One value of type T per point of a regular lattice over a box, stored only where used.
// Lattice coordinates run from 0 to size on each axis; the tree below the root indexes them
// bit by bit, so a look-up costs one step per bit of size. Resetting the lattice (build,
// setGrid) removes every leaf; the octree keeps the nodes it removed and uses them again for
// the next insertions.
template <class T>
class Octree {
public:
    using Leaf = OLeaf<T>;

    explicit Octree(uint32_t size = 15)
        : size_(size), gridToWorld_(Mat4d::identity()), worldToGrid_(Mat4d::identity()) {}
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    // Lays an empty cubic lattice over bounds (grown to a cube about its centre) with cells
    // of about cellSize. A cell size that is not positive and finite, a box that is not
    // finite, or a lattice of more than 2^30 cells per side is refused with an "Error: " line
    // and false: the previous lattice stays, emptied all the same, since every user refills
    // the octree after building it and would otherwise pile its items onto the old leaves.
    bool build(BBox3d bounds, double cellSize) {
        OctreeLattice::makeCubic(bounds);
        uint32_t size = 0;
        if (!OctreeLattice::sizeFor(bounds, cellSize, size)) {
            removeLeaves();
            return false;
        }
        setGrid(bounds, size);
        return true;
    }

    // Every leaf removed, the lattice kept: for a user that lays no lattice this time.
    void clearLeaves() { removeLeaves(); }

    // Lays an empty lattice of the given size over bounds as they are. A box with a zero
    // extent keeps the previous world-to-lattice transform, having none of its own.
    void setGrid(const BBox3d& bounds, uint32_t size) {
        removeLeaves();
        size_ = size;
        bounds_ = bounds;
        gridToWorld_ = OctreeLattice::gridToWorld(bounds, size);
        OctreeLattice::invertGrid(gridToWorld_, worldToGrid_);
    }

    // The 8 lattice points of the cell that holds p (corner i toward +x when i & 1, +y for
    // i & 2, +z for i & 4; a point on a plane of the lattice takes the cell above it), clamped
    // to the lattice. Missing leaves are created with their world positions;
    // leaves[i] is the leaf created for corner i, or null where it existed already (or where
    // an earlier corner clamped to the same point), so the caller fills new leaves only.
    void insertCornerLeaves(const Pnt3d& p, Leaf* leaves[8]) {
        Pnt3d first, last;
        if (!cornerSpan(p, first, last)) return clear(leaves);
        insertSpanLeaves(first, last, leaves);
    }

    // The lowest and the highest of the 8 lattice points of the cell that holds p (corners 0 and
    // 7, whose coordinates make the others); false where p has none. Changes nothing, so that
    // many threads may work out the cells of many points before they are inserted.
    bool cornerSpan(const Pnt3d& p, Pnt3d& first, Pnt3d& last) const {
        Pnt3d corners[8];
        if (!OctreeLattice::cornerPoints(toGrid(p), size_, corners)) return false;
        first = corners[0];
        last = corners[7];
        return true;
    }

    // insertCornerLeaves for the cell whose span cornerSpan gave.
    void insertSpanLeaves(const Pnt3d& first, const Pnt3d& last, Leaf* leaves[8]) {
        insertSpanLeavesUnplaced(first, last, leaves);
        for (int i = 0; i < 8; ++i)
            if (leaves[i]) leaves[i]->position = worldPosition(spanCorner(first, last, i));
    }

    // The same, the new leaves' positions left for the caller to set (worldPosition of their
    // spanCorner), so that many threads may work them out afterwards.
    void insertSpanLeavesUnplaced(const Pnt3d& first, const Pnt3d& last, Leaf* leaves[8]) {
        // The path the corners share is walked (and made) once, and not again for the next cell
        // under the same node: neighbouring samples mostly share it.
        const OCell lo = cornerCell(first), hi = cornerCell(last);
        uint32_t bit = OctreeLattice::topLevel(size_);
        while (bit > 1 && differingBits(lo, hi) < bit) bit /= 2;
        const uint32_t above = ~(2 * bit - 1);
        const OCell prefix{lo.x & above, lo.y & above, lo.z & above};
        OInternal<T>* node = sharedPath_.node;
        const OCell& had = sharedPath_.prefix;
        if (!(node && sharedPath_.bit == bit && had.x == prefix.x && had.y == prefix.y && had.z == prefix.z)) {
            node = &root_;
            for (uint32_t b = OctreeLattice::topLevel(size_); b > bit; b /= 2)
                node = node->innerChild(lo.childIndex(b), pool_);
            sharedPath_ = SharedPath{node, bit, prefix};
        }
        for (int i = 0; i < 8; ++i) leaves[i] = node->insert(cornerOf(lo, hi, i), bit, pool_);
    }

    // A cell as cornerSpan gives it; one that is not present has no leaves to insert.
    struct Span {
        Pnt3d first, last;
        bool present = false;
        bool sameAs(const Span& other) const { return first == other.first && last == other.last; }
    };

    // Corner i of the cell from first to last (as cornerPoints numbers them).
    static Pnt3d spanCorner(const Pnt3d& first, const Pnt3d& last, int i) {
        return Pnt3d((i & 1) ? last.x : first.x, (i & 2) ? last.y : first.y, (i & 4) ? last.z : first.z);
    }
    // A lattice point in world coordinates.
    Pnt3d worldPosition(const Pnt3d& latticePoint) const {
        return OctreeLattice::worldPosition(gridToWorld_, latticePoint);
    }

    // Whether the corners of a and b are the same 8 lattice points (false where either has none).
    bool sameCorners(const Pnt3d& a, const Pnt3d& b) const {
        Pnt3d ca[8], cb[8];
        return OctreeLattice::cornerPoints(toGrid(a), size_, ca) && OctreeLattice::cornerPoints(toGrid(b), size_, cb) &&
               ca[0] == cb[0] && ca[7] == cb[7];
    }

    // Whether p lies on the lattice or within half a cell beyond a face, where its nearest
    // lattice point is still one of the lattice's: a Jacobian's offset point just past a face, or
    // a sample site that rounding put past it, takes the face's cell as on a lattice over the whole
    // scene. A point that is not a number counts as on it: it has no corners there either.
    bool covers(const Pnt3d& p) const {
        const Pnt3d g = toGrid(p);
        const double lo = -0.5, hi = double(size_) + 0.5;
        return !(g.x < lo || g.y < lo || g.z < lo || g.x > hi || g.y > hi || g.z > hi);
    }

    // The same 8 corners, looked up without creating anything: null where a leaf is missing.
    void findCornerLeaves(const Pnt3d& p, Leaf* leaves[8]) const {
        Pnt3d corners[8];
        if (!OctreeLattice::cornerPoints(toGrid(p), size_, corners)) return clear(leaves);
        findCorners(corners, leaves);
    }

    // The corner leaves of the last point looked up through it, for the next point of the same
    // cell: the four points of a Jacobian, neighbouring particles and the samples of a ring
    // mostly share their cell, and find its leaves without descending the tree again.
    class CornerCache {
    public:
        void forget() { octree_ = nullptr; }

    private:
        friend class Octree;
        const Octree* octree_ = nullptr;
        unsigned long long layout_ = 0;
        Pnt3d lo_, hi_;
        Leaf* leaves_[8] = {};
    };

    // findCornerLeaves, answered from cache when the point lies in the cell looked up last.
    void findCornerLeaves(const Pnt3d& p, Leaf* leaves[8], CornerCache& cache) const {
        Pnt3d corners[8];
        if (!OctreeLattice::cornerPoints(toGrid(p), size_, corners)) return clear(leaves);
        if (cache.octree_ == this && cache.layout_ == layout_ && cache.lo_ == corners[0] && cache.hi_ == corners[7]) {
            for (int i = 0; i < 8; ++i) leaves[i] = cache.leaves_[i];
            return;
        }
        findCorners(corners, leaves);
        bool all = true;
        for (int i = 0; i < 8; ++i) all = all && leaves[i] != nullptr;
        // A missing leaf may be created later; only a complete cell is remembered.
        cache.octree_ = all ? this : nullptr;
        cache.layout_ = layout_;
        cache.lo_ = corners[0];
        cache.hi_ = corners[7];
        for (int i = 0; i < 8; ++i) cache.leaves_[i] = leaves[i];
    }

    // The leaf of the lattice point nearest to p; null when it has none or lies off the lattice.
    Leaf* findLeaf(const Pnt3d& p) const {
        Pnt3d rounded;
        if (!OctreeLattice::nearestPointWithin(toGrid(p), size_, rounded)) return nullptr;
        return root_.findAt(rounded, size_);
    }

    // Creates, with their world positions, the missing leaves of every lattice point whose
    // cell comes closer to centre than radius (world units).
    void touchSphere(const Pnt3d& centre, double radius) {
        root_.touchSphere(sphere(centre, radius), OCell{0, 0, 0}, OctreeLattice::topLevel(size_), pool_);
    }

    // Creates the leaf of a lattice point (within 0 .. size) without a position; the new leaf,
    // or null when it existed.
    Leaf* insertCell(const OCell& cell) { return root_.insert(cell, OctreeLattice::topLevel(size_), pool_); }

    // Appends to leaves every existing leaf that touchSphere with the same arguments reaches,
    // depth first; creates and changes nothing.
    void collectSphere(const Pnt3d& centre, double radius, std::vector<Leaf*>& leaves) const {
        root_.collectSphere(sphere(centre, radius), OCell{0, 0, 0}, OctreeLattice::topLevel(size_),
                            leaves);
    }
    // The name the noise and obstacle nodes know collectSphere by.
    void insertSphere(const Pnt3d& centre, double radius, std::vector<Leaf*>& leaves) const {
        collectSphere(centre, radius, leaves);
    }

    // Calls visit(Leaf&) on every leaf, depth first.
    template <class Visit>
    void forEachLeaf(Visit&& visit) {
        root_.forEachLeaf(OctreeLattice::topLevel(size_), visit);
    }

    // The outline of the bounds in black, a yellow point and a blue cross at every leaf.
    // Nothing for a lattice too fine to see.
    void draw() const {
        if (std::fabs(gridToWorld_.determinant()) < 1e-6) return;
        glPushAttrib(GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glColor3d(0.0, 0.0, 0.0);
        OctreeLattice::drawOutline(bounds_);
        glColor3d(1.0, 1.0, 0.0);
        glBegin(GL_POINTS);
        root_.drawPoints();
        glEnd();
        glColor3d(0.0, 0.0, 1.0);
        glBegin(GL_LINES);
        root_.drawCrosses();
        glEnd();
        glPopAttrib();
    }

    // p in lattice coordinates.
    Pnt3d toGrid(const Pnt3d& p) const {
        Pnt3d g = p;
        worldToGrid_.apply(g);
        return g;
    }

    uint32_t size() const { return size_; }
    const BBox3d& bounds() const { return bounds_; }
    const Mat4d& gridToWorld() const { return gridToWorld_; }
    const Mat4d& worldToGrid() const { return worldToGrid_; }
    const OInternal<T>& root() const { return root_; }

private:
    // The leaves of 8 corner lattice points: the path they share is walked once, then each
    // corner's own part of it.
    void findCorners(const Pnt3d corners[8], Leaf* leaves[8]) const {
        const OCell lo = cornerCell(corners[0]), hi = cornerCell(corners[7]);
        const OInternal<T>* node = &root_;
        uint32_t bit = OctreeLattice::topLevel(size_);
        for (; bit > 1 && differingBits(lo, hi) < bit; bit /= 2) {
            node = static_cast<const OInternal<T>*>(node->child(lo.childIndex(bit)));
            if (!node) return clear(leaves);
        }
        for (int i = 0; i < 8; ++i) leaves[i] = node->find(cornerOf(lo, hi, i), bit);
    }

    // The corners of a cell are lattice points already: corner 0 holds the lower and corner 7
    // the upper coordinate on every axis. Below the highest bit in which the two differ, all 8
    // corners take the same path down the tree.
    static OCell cornerCell(const Pnt3d& corner) {
        return OCell{uint32_t(corner.x), uint32_t(corner.y), uint32_t(corner.z)};
    }
    static uint32_t differingBits(const OCell& lo, const OCell& hi) {
        return (lo.x ^ hi.x) | (lo.y ^ hi.y) | (lo.z ^ hi.z);
    }
    static OCell cornerOf(const OCell& lo, const OCell& hi, int i) {
        return OCell{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    }

    // Every reset of the lattice makes a new layout, numbered apart from those of every other
    // octree: leaves remembered from an older one, or from an octree since deleted, are gone.
    void removeLeaves() {
        root_.forgetChildren();
        sharedPath_ = SharedPath{};
        pool_.takeBackAll();
        layout_ = newLayout();
    }
    static unsigned long long newLayout() {
        static std::atomic<unsigned long long> last{0};
        return ++last;
    }

    static void clear(Leaf* leaves[8]) {
        for (int i = 0; i < 8; ++i) leaves[i] = nullptr;
    }

    OSphere sphere(const Pnt3d& centre, double radius) const {
        return OSphere{toGrid(centre), radius * radius, &gridToWorld_, size_};
    }

    // The node that the corners of the last cell inserted shared, the level of its children
    // and the lattice bits above it that led there.
    struct SharedPath {
        OInternal<T>* node = nullptr;
        uint32_t bit = 0;
        OCell prefix{0, 0, 0};
    };

    uint32_t size_;
    SharedPath sharedPath_;
    BBox3d bounds_;
    unsigned long long layout_ = newLayout();
    ONodePool<T> pool_;
    OInternal<T> root_;
    Mat4d gridToWorld_;
    Mat4d worldToGrid_;
};
