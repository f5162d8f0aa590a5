#include "math/Octree.h"
#include "math/TwistLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TwistOctree = Octree<TwistLog>;
using Leaf = OLeaf<TwistLog>;

template <class T>
void collectLeaves(const ONode<T>* node, uint32_t bit, std::vector<const OLeaf<T>*>& leaves) {
    const auto* inner = static_cast<const OInternal<T>*>(node);
    for (int i = 0; i < 8; ++i) {
        const ONode<T>* child = inner->child(i);
        if (!child) continue;
        if (bit > 1)
            collectLeaves(child, bit / 2, leaves);
        else
            leaves.push_back(static_cast<const OLeaf<T>*>(child));
    }
}

template <class T>
std::vector<const OLeaf<T>*> allLeaves(const Octree<T>& octree) {
    std::vector<const OLeaf<T>*> leaves;
    collectLeaves<T>(&octree.root(), OctreeLattice::topLevel(octree.size()), leaves);
    return leaves;
}

template <class T>
Pnt3d latticePoint(const Octree<T>& octree, const Pnt3d& world) {
    const Pnt3d g = octree.toGrid(world);
    return Pnt3d(std::nearbyint(g.x), std::nearbyint(g.y), std::nearbyint(g.z));
}

::testing::AssertionResult near(const Pnt3d& a, const Pnt3d& b, double tol) {
    if ((a - b).length() <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

int count(Leaf* const leaves[8]) {
    return int(std::count_if(leaves, leaves + 8, [](Leaf* leaf) { return leaf != nullptr; }));
}

}  // namespace

TEST(Octree, NewOctreeIsEmptyWithIdentityTransforms) {
    const TwistOctree octree;
    EXPECT_EQ(octree.size(), 15u);
    EXPECT_EQ(octree.bounds(), BBox3d());
    EXPECT_EQ(octree.gridToWorld(), Mat4d::identity());
    EXPECT_EQ(octree.worldToGrid(), Mat4d::identity());
    EXPECT_TRUE(allLeaves(octree).empty());
    EXPECT_EQ(octree.findLeaf(Pnt3d(1, 1, 1)), nullptr);
}

TEST(Octree, BuildMakesTheBoxCubicAndSizesTheLattice) {
    struct Case {
        BBox3d box;
        double cellSize;
        uint32_t size;
    };
    const Case cases[] = {
        {BBox3d(0, 0, 0, 1, 0.5, 0.25), 0.125, 7},
        {BBox3d(0, 0, 0, 1, 0.5, 0.25), 0.1, 15},
        {BBox3d(-5, -1, 0, 5, 1, 2), 0.25, 63},  // n = 40, t = 64
        {BBox3d(0, 0, 0, 1, 1, 1), 0.5, 2},      // n = 2
        {BBox3d(0, 0, 0, 1, 1, 1), 0.4, 2},      // n = 2: the smallest lattice
        {BBox3d(0, 0, 0, 1, 1, 1), 0.3, 3},      // n = 3, t = 4
        {BBox3d(0, 0, 0, 1, 1, 1), 7.0, 2},      // n = 0
        {BBox3d(2, 2, 2, 2, 2, 2), 0.25, 2},     // zero extent
    };
    for (const Case& c : cases) {
        TwistOctree octree;
        ASSERT_TRUE(octree.build(c.box, c.cellSize));
        EXPECT_EQ(octree.size(), c.size) << c.cellSize;
    }

    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 0.5, 0.25), 0.125));
    EXPECT_EQ(octree.bounds(), BBox3d(0, -0.25, -0.375, 1, 0.75, 0.625));
    EXPECT_DOUBLE_EQ(octree.gridToWorld()(0, 0), 1.0 / 7.0);
    EXPECT_EQ(octree.gridToWorld()(1, 3), -0.25);
    EXPECT_TRUE(near(octree.toGrid(Pnt3d(1, 0.75, 0.625)), Pnt3d(7, 7, 7), 1e-12));
    // Other dominant axes grow the other two sides.
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 0.5, 2, 1), 0.5));
    EXPECT_EQ(octree.bounds(), BBox3d(-0.75, 0, -0.5, 1.25, 2, 1.5));
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 2, 4), 0.5));
    EXPECT_EQ(octree.bounds(), BBox3d(-1.5, -1, 0, 2.5, 3, 4));
}

TEST(Octree, SmallestLatticeHasThreeDistinctLeavesPerAxis) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.5));
    ASSERT_EQ(octree.size(), 2u);
    EXPECT_EQ(OctreeLattice::topLevel(octree.size()), 2u);
    for (double x : {0.0, 0.5, 1.0}) octree.touchSphere(Pnt3d(x, 0, 0), 0.1);
    const auto leaves = allLeaves(octree);
    ASSERT_EQ(leaves.size(), 3u);
    for (double x : {0.0, 0.5, 1.0}) {
        const Leaf* leaf = octree.findLeaf(Pnt3d(x, 0, 0));
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->position, Pnt3d(x, 0, 0));
    }
    // The tree has room for coordinate 3 too, but no leaf is made beyond the lattice.
    octree.touchSphere(Pnt3d(0.5, 0.5, 0.5), 10.0);
    EXPECT_EQ(allLeaves(octree).size(), 27u);
}

TEST(Octree, TopLevelCoversEveryLatticeCoordinate) {
    const std::tuple<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {7, 4}, {15, 8}, {16, 16},
                                                    {63, 32}, {(1u << 30) - 1, 1u << 29}, {0xffffffffu, 1u << 31}};
    for (const auto& [size, level] : cases) EXPECT_EQ(OctreeLattice::topLevel(size), level) << size;
}

TEST(Octree, CornerInsertionCreatesTheCellCornersOnce) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));  // size 15, spacing 1/15
    const Pnt3d p(0.31, 0.52, 0.77);
    Leaf* created[8];
    octree.insertCornerLeaves(p, created);
    ASSERT_EQ(count(created), 8);
    const Pnt3d g = octree.toGrid(p);
    for (int i = 0; i < 8; ++i) {
        const Pnt3d expected((i & 1) ? std::ceil(g.x) : std::floor(g.x), (i & 2) ? std::ceil(g.y) : std::floor(g.y),
                             (i & 4) ? std::ceil(g.z) : std::floor(g.z));
        EXPECT_TRUE(near(created[i]->position, expected / 15.0, 1e-12)) << "corner " << i;
        created[i]->value = TwistLog(i, 0, 0, 0, 0, 0);
    }

    Leaf* again[8];
    octree.insertCornerLeaves(p, again);
    EXPECT_EQ(count(again), 0);

    Leaf* found[8];
    octree.findCornerLeaves(p, found);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(found[i], created[i]);
        EXPECT_EQ(found[i]->value[0], i);
    }
    EXPECT_EQ(allLeaves(octree).size(), 8u);
}

// Beyond the minimum face both corners on that axis clamp to the face: two corner slots refer
// to the same leaf, created once.
TEST(Octree, CornersBeyondTheMinimumFaceShareTheirLeaf) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));
    const Pnt3d p(-0.2 / 15, 0.5 + 0.2 / 15, 0.5 + 0.2 / 15);  // lattice (-0.2, 7.7, 7.7)
    Leaf* created[8];
    octree.insertCornerLeaves(p, created);
    for (int i = 0; i < 8; i += 2) {
        EXPECT_NE(created[i], nullptr) << i;
        EXPECT_EQ(created[i + 1], nullptr) << i + 1;
    }
    Leaf* found[8];
    octree.findCornerLeaves(p, found);
    for (int i = 0; i < 8; i += 2) EXPECT_EQ(found[i], found[i + 1]);
}

// A point on a plane of the lattice, the faces included, takes the cell above the plane on that
// axis: the cell that also holds the points just beyond it, so that the field blended there is
// continuous across the plane. Only the maximum face has no cell above it.
TEST(Octree, APointOnALatticePlaneTakesTheCellAboveIt) {
    TwistOctree octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 15, 15), 15);  // lattice coordinates equal world ones
    const struct {
        double g;
        double lo, hi;
    } cases[] = {{0.0, 0, 1}, {2.0, 2, 3}, {3.0, 3, 4}, {2.5, 2, 3}, {3.5, 3, 4}, {14.0, 14, 15}, {15.0, 15, 15},
                 {-0.0, 0, 1}, {2.0 - 1e-12, 1, 2}, {3.0 + 1e-12, 3, 4}, {15.5, 15, 15}, {-7.0, 0, 0}};
    for (const auto& c : cases)
        for (int axis = 0; axis < 3; ++axis) {
            Pnt3d p(5.5, 6.25, 7.75);
            p[axis] = c.g;
            Leaf* found[8];
            octree.findCornerLeaves(p, found);
            ASSERT_EQ(count(found), 0);
            Leaf* created[8];
            octree.insertCornerLeaves(p, created);
            ASSERT_NE(created[0], nullptr);
            EXPECT_EQ(created[0]->position[axis], c.lo) << c.g << " axis " << axis;
            const int upper = 1 << axis;
            Leaf* const above = created[upper] ? created[upper] : created[0];
            EXPECT_EQ(above->position[axis], c.hi) << c.g << " axis " << axis;
            EXPECT_EQ(created[upper] == nullptr, c.lo == c.hi) << c.g << " axis " << axis;
            // The look-up finds the leaves the insertion made for the same point.
            octree.findCornerLeaves(p, found);
            for (int i = 0; i < 8; ++i)
                if (created[i]) {
                    EXPECT_EQ(found[i], created[i]) << c.g << " axis " << axis << " corner " << i;
                }
            octree.setGrid(octree.bounds(), octree.size());
        }
}

TEST(Octree, TwoPointsShareTheirCornersOnlyWithinOneCell) {
    TwistOctree octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 15, 15), 15);
    const struct {
        Pnt3d a, b;
        bool same;
    } cases[] = {
        {Pnt3d(3.2, 4.5, 5.9), Pnt3d(3.2 + 1e-8, 4.5, 5.9), true},
        {Pnt3d(3.0, 4.5, 5.5), Pnt3d(3.5, 4.0, 5.0), true},       // a plane belongs to the cell above it
        {Pnt3d(3.0 - 1e-9, 4.5, 5.5), Pnt3d(3.0, 4.5, 5.5), false},
        {Pnt3d(4.5, 14.9, 5.5), Pnt3d(4.5, 15.0, 5.5), false},     // the face is a cell of its own
        {Pnt3d(4.5, 15.5, 5.5), Pnt3d(4.5, 99.0, 5.5), true},      // beyond it, all clamp to it
        {Pnt3d(NAN, 4.5, 5.5), Pnt3d(NAN, 4.5, 5.5), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(octree.sameCorners(c.a, c.b), c.same) << c.a.x << " " << c.a.y << " vs " << c.b.x << " " << c.b.y;
        EXPECT_EQ(octree.sameCorners(c.b, c.a), c.same);
    }
}

TEST(Octree, CornersClampToTheLattice) {
    TwistOctree octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 15, 15), 15);
    Leaf* created[8];
    octree.insertCornerLeaves(Pnt3d(100, -100, 7.25), created);
    ASSERT_EQ(count(created), 2);
    EXPECT_EQ(created[0]->position, Pnt3d(15, 0, 7));
    EXPECT_EQ(created[4]->position, Pnt3d(15, 0, 8));
}

// What the vortex set's cache asks before it lays a lattice over part of a scene only: a point
// whose nearest lattice point is the lattice's own.
TEST(Octree, CoversTheLatticeAndHalfACellBeyondItsFaces) {
    TwistOctree octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 15, 15), 15);
    for (const Pnt3d& on : {Pnt3d(0, 0, 0), Pnt3d(15, 15, 15), Pnt3d(7.5, 0, 15), Pnt3d(-1e-9, 7, 7),
                            Pnt3d(7, 15.5, 7), Pnt3d(-0.5, -0.5, 15.5)})
        EXPECT_TRUE(octree.covers(on));
    for (const Pnt3d& off : {Pnt3d(-0.500001, 7, 7), Pnt3d(7, 15.500001, 7), Pnt3d(7, 7, 1e300)})
        EXPECT_FALSE(octree.covers(off));
    // Nothing to find there either way.
    EXPECT_TRUE(octree.covers(Pnt3d(std::nan(""), 7, 7)));
}

TEST(Octree, TooWideOnlyForAFiniteBoxOfMoreCellsThanALatticeTakes) {
    const double side = 0.25 * OctreeLattice::maxCellsPerSide;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(OctreeLattice::tooWide(BBox3d(0, 0, 0, side, side, side), 0.25));
    EXPECT_TRUE(OctreeLattice::tooWide(BBox3d(0, 0, 0, 2.7e8, 2.7e8, 2.7e8), 0.25));
    EXPECT_FALSE(OctreeLattice::tooWide(BBox3d(0, 0, 0, 2.6e8, 2.6e8, 2.6e8), 0.25));
    // Refused for another reason, which sizeFor reports.
    EXPECT_FALSE(OctreeLattice::tooWide(BBox3d(0, 0, 0, inf, inf, inf), 0.25));
    EXPECT_FALSE(OctreeLattice::tooWide(BBox3d(0, 0, 0, 1, 1, 1), 0.0));
    EXPECT_FALSE(OctreeLattice::tooWide(BBox3d(0, 0, 0, 1, 1, 1), std::nan("")));
}

TEST(Octree, LookUpsCreateNothing) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));
    Leaf* found[8];
    octree.findCornerLeaves(Pnt3d(0.5, 0.5, 0.5), found);
    EXPECT_EQ(count(found), 0);
    EXPECT_EQ(octree.findLeaf(Pnt3d(0.5, 0.5, 0.5)), nullptr);
    std::vector<Leaf*> collected;
    octree.collectSphere(Pnt3d(0.5, 0.5, 0.5), 1.0, collected);
    EXPECT_TRUE(collected.empty());
    EXPECT_TRUE(allLeaves(octree).empty());
}

TEST(Octree, FindLeafAnswersTheNearestLatticePointInsideTheLatticeOnly) {
    Octree<std::vector<unsigned>> octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 15, 15), 15);
    octree.touchSphere(Pnt3d(0, 0, 0), 100.0);  // every lattice point
    EXPECT_EQ(allLeaves(octree).size(), 16u * 16u * 16u);
    const auto* leaf = octree.findLeaf(Pnt3d(3.4, 9.6, 14.9));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->position, Pnt3d(3, 10, 15));
    // Lattice coordinate 16 would alias 0 in a 4-level tree: off the lattice there is no leaf.
    EXPECT_EQ(octree.findLeaf(Pnt3d(16, 0, 0)), nullptr);
    EXPECT_EQ(octree.findLeaf(Pnt3d(-1, 3, 3)), nullptr);
    EXPECT_EQ(octree.findLeaf(Pnt3d(NAN, 3, 3)), nullptr);
    EXPECT_EQ(octree.findLeaf(Pnt3d(1e300, 3, 3)), nullptr);
}

TEST(Octree, SphereReachesTheCellsWithinItsRadius) {
    Octree<std::vector<unsigned>> octree;
    octree.setGrid(BBox3d(0, 0, 0, 30, 30, 30), 15);  // spacing 2
    const Pnt3d centre(10, 10, 10);                   // lattice point (5, 5, 5)
    struct Case {
        double radius;
        size_t leaves;
    };
    // 0.4 spacings: the point's own cell; 0.6: also the six faces' neighbours (0.5 away),
    // not the edges' (0.71) or the corners' (0.87).
    for (const Case& c : {Case{0.8, 1}, Case{1.2, 7}, Case{1.5, 19}, Case{1.8, 27}}) {
        octree.setGrid(octree.bounds(), 15);
        octree.touchSphere(centre, c.radius);
        std::vector<OLeaf<std::vector<unsigned>>*> collected;
        octree.collectSphere(centre, c.radius, collected);
        EXPECT_EQ(allLeaves(octree).size(), c.leaves) << c.radius;
        EXPECT_EQ(collected.size(), c.leaves) << c.radius;
        for (const auto* leaf : collected)
            EXPECT_LE((leaf->position - centre).length(), 2.0 * std::sqrt(3.0)) << c.radius;
    }
    // A smaller sphere collects a subset, and collecting again appends again.
    std::vector<OLeaf<std::vector<unsigned>>*> collected;
    octree.collectSphere(centre, 0.8, collected);
    octree.insertSphere(centre, 0.8, collected);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0]->position, centre);
    EXPECT_EQ(collected[0], collected[1]);
}

TEST(Octree, SphereUsesEachAxisSpacingOfANonCubicGrid) {
    Octree<std::vector<unsigned>> octree;
    octree.setGrid(BBox3d(0, 0, 0, 15, 150, 1.5), 15);  // spacings 1, 10, 0.1
    const Pnt3d centre(7, 70, 0.7);
    octree.touchSphere(centre, 0.56);
    // Cells reach half a spacing: along z the k-th neighbour's cell is 0.1 k - 0.05 away, along
    // x 0.5, along y 5. So 13 cells along z through the centre's column, and 7 along z through
    // each x neighbour (0.5^2 + (0.1 k - 0.05)^2 < 0.56^2 for k <= 3); none along y.
    std::set<std::tuple<long, long, long>> cells;
    for (const auto* leaf : allLeaves(octree)) {
        const Pnt3d g = latticePoint(octree, leaf->position);
        cells.insert({std::lround(g.x), std::lround(g.y), std::lround(g.z)});
    }
    EXPECT_EQ(cells.size(), 27u);
    for (long k = 1; k <= 13; ++k) EXPECT_TRUE(cells.count({7, 7, k})) << k;
    for (long k = 4; k <= 10; ++k) EXPECT_TRUE(cells.count({6, 7, k}) && cells.count({8, 7, k})) << k;
}

TEST(Octree, ItemsEnteredBySphereAreFoundByNearestLeaf) {
    // The noise and obstacle instances: touch, collect, append; then look items up.
    Octree<std::vector<unsigned>> octree;
    ASSERT_TRUE(octree.build(BBox3d(-1, -1, -1, 1, 1, 1), 0.1));
    const Pnt3d centres[] = {{-0.5, 0, 0}, {0.5, 0, 0}, {0.1, 0, 0}};
    for (unsigned i = 0; i < 3; ++i) {
        octree.touchSphere(centres[i], 0.45);
        std::vector<OLeaf<std::vector<unsigned>>*> leaves;
        octree.collectSphere(centres[i], 0.45, leaves);
        for (auto* leaf : leaves) leaf->value.push_back(i);
    }
    const auto* leaf = octree.findLeaf(Pnt3d(0.3, 0, 0));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(octree.findLeaf(Pnt3d(-0.9, 0.9, 0.9)), nullptr);
}

// Laying the lattice again (as the noise index and the field cache do every frame) hands the
// old nodes out to the next insertions, on a lattice of another depth too; a list leaf handed out
// again starts without the items of its former place.
TEST(Octree, ALatticeLaidAgainReusesItsNodesWithEmptiedValues) {
    using ListOctree = Octree<std::vector<unsigned>>;
    ListOctree octree;
    auto fill = [&octree](double cellSize, const Pnt3d& centre, unsigned item) {
        EXPECT_TRUE(octree.build(BBox3d(-1, -1, -1, 1, 1, 1), cellSize));
        octree.touchSphere(centre, 0.3);
        std::vector<OLeaf<std::vector<unsigned>>*> leaves;
        octree.collectSphere(centre, 0.3, leaves);
        for (auto* leaf : leaves) leaf->value.push_back(item);
        std::set<const void*> addresses;
        for (const auto* leaf : allLeaves(octree)) addresses.insert(leaf);
        return addresses;
    };
    const std::set<const void*> first = fill(0.1, Pnt3d(0.2, 0.1, 0), 1);
    ASSERT_GT(first.size(), 20u);
    for (double cellSize : {0.1, 0.3, 0.05}) {  // same depth, shallower, deeper
        const std::set<const void*> again = fill(cellSize, Pnt3d(-0.4, 0.3, 0.2), 2);
        for (const auto* leaf : allLeaves(octree)) EXPECT_EQ(leaf->value, std::vector<unsigned>{2}) << cellSize;
        if (cellSize != 0.05) {
            EXPECT_LE(again.size(), first.size()) << cellSize;
            for (const void* address : again) EXPECT_EQ(first.count(address), 1u) << cellSize;
        }
    }
    const auto* leaf = octree.findLeaf(Pnt3d(-0.4, 0.3, 0.2));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, std::vector<unsigned>{2});
}

TEST(Octree, ResettingTheLatticeDropsEveryLeaf) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));
    Leaf* created[8];
    octree.insertCornerLeaves(Pnt3d(0.5, 0.5, 0.5), created);
    ASSERT_NE(octree.findLeaf(created[0]->position), nullptr);
    octree.setGrid(octree.bounds(), octree.size());
    EXPECT_TRUE(allLeaves(octree).empty());
    EXPECT_EQ(octree.findLeaf(Pnt3d(0.5, 0.5, 0.5)), nullptr);
}

// Cells inserted one after another along a curve (next to each other, across the tree's
// splits, and after the lattice was laid again) are each found from the root where they were
// inserted, as many leaves as a fresh octree makes.
TEST(Octree, CellsInsertedInTurnAreFoundFromTheRootAfterEveryLayingOfTheLattice) {
    TwistOctree octree;
    std::vector<Pnt3d> points;
    for (int i = 0; i < 300; ++i) {
        const double a = 0.021 * i;
        points.push_back(Pnt3d(0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(3 * a), 0.5 + 0.3 * std::sin(a)));
    }
    points.push_back(Pnt3d(0.31, 0.52, 0.77));  // a cell whose corners share a node below the root
    std::size_t leaves = 0;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), round == 2 ? 0.02 : 0.05));
        // The second round starts where the first ended.
        if (round == 1) std::reverse(points.begin(), points.end());
        for (const Pnt3d& p : points) {
            Leaf* created[8];
            octree.insertCornerLeaves(p, created);
            Leaf* found[8];
            octree.findCornerLeaves(p, found);
            for (int i = 0; i < 8; ++i) {
                ASSERT_NE(found[i], nullptr) << "round " << round;
                if (created[i]) {
                    EXPECT_EQ(found[i], created[i]);
                }
            }
        }
        if (round == 0) leaves = allLeaves(octree).size();
        if (round != 2) {
            EXPECT_EQ(allLeaves(octree).size(), leaves);
        }
    }
    EXPECT_GT(leaves, 300u);
}

TEST(Octree, ZeroExtentBoxKeepsThePreviousWorldToGrid) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));
    const Mat4d before = octree.worldToGrid();
    ASSERT_TRUE(octree.build(BBox3d(3, 3, 3, 3, 3, 3), 0.1));
    EXPECT_EQ(octree.size(), 2u);
    EXPECT_EQ(octree.worldToGrid(), before);
    Leaf* created[8];
    octree.insertCornerLeaves(Pnt3d(3, 3, 3), created);  // no crash; leaves at the box's point
    for (Leaf* leaf : created) {
        if (leaf) {
            EXPECT_EQ(leaf->position, Pnt3d(3, 3, 3));
        }
    }
}

// A lattice over a tiny box is still a lattice: its inverse used to be refused by an
// absolute determinant threshold, leaving look-ups in the previous lattice's frame.
TEST(Octree, TinyBoxesMapBothWays) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(1e-6, 1e-6, 1e-6, 2e-6, 2e-6, 2e-6), 1e-7));  // size 15
    const Pnt3d p(1.23e-6, 1.5e-6, 1.77e-6);
    EXPECT_TRUE(near(octree.toGrid(p), Pnt3d(0.23 * 15, 0.5 * 15, 0.77 * 15), 1e-9));
    Leaf* created[8];
    octree.insertCornerLeaves(p, created);
    ASSERT_EQ(count(created), 8);
    for (int i = 0; i < 8; ++i) EXPECT_LT((created[i]->position - p).length(), 2e-7);
    EXPECT_NE(octree.findLeaf(p), nullptr);
}

TEST(Octree, PointsThatAreNotNumbersHaveNoCorners) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 0.1));
    Leaf* created[8];
    octree.insertCornerLeaves(Pnt3d(NAN, 0.5, 0.5), created);
    EXPECT_EQ(count(created), 0);
    EXPECT_TRUE(allLeaves(octree).empty());
}

// A refused build keeps the lattice but not its leaves: the noise and obstacle octrees are
// rebuilt and refilled every frame, and would pile the same items onto kept leaves.
TEST(Octree, BadCellSizesAreRefusedAndKeepTheLatticeEmptied) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        BBox3d box;
        double cellSize;
    };
    const Case cases[] = {
        {BBox3d(0, 0, 0, 1, 1, 1), 0.0},
        {BBox3d(0, 0, 0, 1, 1, 1), -0.25},
        {BBox3d(0, 0, 0, 1, 1, 1), NAN},
        {BBox3d(0, 0, 0, 1, 1, 1), inf},
        {BBox3d(0, 0, 0, 1, 1, 1), 1e-300},                   // 10^300 cells per side
        {BBox3d(0, 0, 0, 1, 1, 1), 1e-10},                    // 10^10 cells
        {BBox3d(-1e308, 0, 0, 1e308, 1, 1), 1.0},             // side overflows
        {BBox3d(0, 0, 0, inf, 1, 1), 1.0},
        {BBox3d(0, 0, NAN, 1, 1, 1), 1.0},
    };
    for (const Case& c : cases) {
        TwistOctree octree;
        ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 2, 2, 2), 0.25));
        octree.touchSphere(Pnt3d(1, 1, 1), 0.5);
        const Mat4d gridToWorld = octree.gridToWorld(), worldToGrid = octree.worldToGrid();

        testing::internal::CaptureStderr();
        EXPECT_FALSE(octree.build(c.box, c.cellSize));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message.rfind("Error: ", 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

        EXPECT_EQ(octree.size(), 7u);
        EXPECT_EQ(octree.bounds(), BBox3d(0, 0, 0, 2, 2, 2));
        EXPECT_EQ(octree.gridToWorld(), gridToWorld);
        EXPECT_EQ(octree.worldToGrid(), worldToGrid);
        EXPECT_TRUE(allLeaves(octree).empty());
        octree.touchSphere(Pnt3d(1, 1, 1), 0.1);
        const Leaf* leaf = octree.findLeaf(Pnt3d(1, 1, 1));
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(near(leaf->position, Pnt3d(8.0 / 7.0, 8.0 / 7.0, 8.0 / 7.0), 1e-12));
    }
}

TEST(Octree, TheWidestAcceptedLatticeWorks) {
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(0, 0, 0, 1, 1, 1), 1.0 / 1073741824.0));  // 2^30 cells
    EXPECT_EQ(octree.size(), (1u << 30) - 1);
    Leaf* created[8];
    const Pnt3d p(0.999999999, 0.5, 1e-9);
    octree.insertCornerLeaves(p, created);
    ASSERT_EQ(count(created), 8);
    for (Leaf* leaf : created) EXPECT_EQ(octree.findLeaf(leaf->position), leaf);
    EXPECT_NE(octree.findLeaf(p), nullptr);
}

TEST(Octree, RandomPointsFindTheCornersThatBracketThem) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coordinate(-3.0, 5.0);
    TwistOctree octree;
    ASSERT_TRUE(octree.build(BBox3d(-3, -3, -3, 5, 5, 5), 0.3));  // size 31
    const double spacing = octree.gridToWorld()(0, 0);
    std::vector<Pnt3d> points(2000);
    for (Pnt3d& p : points) {
        p = Pnt3d(coordinate(rng), coordinate(rng), coordinate(rng));
        Leaf* created[8];
        octree.insertCornerLeaves(p, created);
    }
    for (const Pnt3d& p : points) {
        Leaf* found[8];
        octree.findCornerLeaves(p, found);
        ASSERT_EQ(count(found), 8);
        for (int i = 0; i < 8; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                const double offset = found[i]->position[axis] - p[axis];
                const bool upper = i & (1 << axis);
                EXPECT_LE(std::fabs(offset), spacing * (1 + 1e-9));
                EXPECT_TRUE(upper ? offset >= -1e-12 : offset <= 1e-12) << i << " " << axis;
            }
        }
        const Leaf* nearest = octree.findLeaf(p);
        ASSERT_NE(nearest, nullptr);
        EXPECT_TRUE(near(nearest->position, octree.gridToWorld().m[0] * latticePoint(octree, p) +
                                                Vec3d(-3, -3, -3), 1e-12));
    }
}
