// How the cache fill groups its leaves into tiles: the tiles in order of their keys, and within
// a tile the leaves in the order the octree walks its lattice points, leaves at one point (or,
// in coarser tiles, at one place in the tile) in order of leaves. Worked out on any number of
// threads, the grouping is the one a plain serial sort gives.
#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/WorkerPool.h"
#include "vortex/FieldCacheFill.h"
#include "vortex/PlugOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Point = std::array<std::uint32_t, 3>;

// Lattice coordinates equal world ones over the whole lattice.
constexpr std::uint32_t LatticeSize = 2047;

struct LeafSet {
    std::string name;
    std::vector<Point> points;  // in the order of leaves
};

std::vector<Pnt3d> positionsOf(const LeafSet& set) {
    std::vector<Pnt3d> positions;
    for (const Point& p : set.points) positions.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    return positions;
}

// A tile's key and a leaf's place in its tile, worked out leaf by leaf, and the leaves sorted
// by both with a stable sort.
struct Grouping {
    int coarser = 0;
    std::vector<int> placed;
    std::vector<FieldCacheFill::Tile> tiles;
};

Grouping serialGrouping(const LeafSet& set) {
    constexpr int bits = FieldCacheFill::TileBits;
    const std::size_t n = set.points.size();
    std::uint32_t lo[3] = {~0u, ~0u, ~0u}, hi[3] = {0, 0, 0};
    std::vector<std::uint32_t> places(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            const std::uint32_t point = set.points[i][axis];
            lo[axis] = std::min(lo[axis], point >> bits);
            hi[axis] = std::max(hi[axis], point >> bits);
            for (int bit = 0; bit < bits; ++bit) places[i] |= ((point >> bit) & 1u) << (3 * bit + axis);
        }
    Grouping grouping;
    std::uint64_t span[3];
    for (;; ++grouping.coarser) {
        for (int axis = 0; axis < 3; ++axis) span[axis] = ((hi[axis] - lo[axis]) >> grouping.coarser) + 1;
        if (span[0] * span[1] * span[2] <= std::max<std::uint64_t>(4096, 2 * n)) break;
    }
    std::vector<std::uint32_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t key = 0;
        for (int axis = 2; axis >= 0; --axis)
            key = key * span[axis] + (((set.points[i][axis] >> bits) - lo[axis]) >> grouping.coarser);
        keys[i] = std::uint32_t(key);
    }
    grouping.placed.resize(n);
    std::iota(grouping.placed.begin(), grouping.placed.end(), 0);
    std::stable_sort(grouping.placed.begin(), grouping.placed.end(), [&](int a, int b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : places[a] < places[b];
    });
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t key = keys[grouping.placed[k]];
        if (grouping.tiles.empty() || grouping.tiles.back().key != key)
            grouping.tiles.push_back(FieldCacheFill::Tile{int(k), 0, key});
        ++grouping.tiles.back().count;
    }
    return grouping;
}

// A wide lattice a sparse part of the leaves spread over, and a dense block where tiles hold
// dozens of leaves, a few at the same lattice point: fine tiles, many chunks of leaves and of
// tiles.
LeafSet denseAndSpread() {
    std::mt19937 random(7);
    LeafSet set{"dense and spread", {}};
    std::uniform_int_distribution<std::uint32_t> wide(0, 255), block(100, 140);
    for (int i = 0; i < 12000; ++i) set.points.push_back({wide(random), wide(random), wide(random)});
    for (int i = 0; i < 8000; ++i) set.points.push_back({block(random), block(random), block(random)});
    for (int i = 0; i < 50; ++i) set.points.push_back(set.points[12000 + 3 * i]);
    std::shuffle(set.points.begin(), set.points.end(), random);
    return set;
}

// Clusters of 8 leaves over the whole lattice, each at one place in 8 neighbouring fine tiles
// that one coarse tile covers: the lattice is too sparse for fine tiles, and each coarse tile
// holds leaves at equal places, in shuffled order.
LeafSet clustersInCoarseTiles() {
    std::mt19937 random(11);
    LeafSet set{"clusters in coarse tiles", {}};
    const std::uint32_t fine = 1u << FieldCacheFill::TileBits;
    std::uniform_int_distribution<std::uint32_t> pair(0, (LatticeSize + 1) / (2 * fine) - 1), place(0, fine - 1);
    for (int cluster = 0; cluster < 400; ++cluster) {
        Point corner;
        for (std::uint32_t& c : corner) c = pair(random) * 2 * fine + place(random);
        for (int i = 0; i < 8; ++i)
            set.points.push_back({corner[0] + (i & 1) * fine, corner[1] + ((i >> 1) & 1) * fine,
                                  corner[2] + ((i >> 2) & 1) * fine});
    }
    std::shuffle(set.points.begin(), set.points.end(), random);
    return set;
}

TEST(FieldCacheFillTest, GroupsLeavesAsASerialStableSortOnAnyNumberOfThreads) {
    TwistOctree octree;
    octree.setGrid(BBox3d(0, 0, 0, LatticeSize, LatticeSize, LatticeSize), LatticeSize);
    const LeafSet dense = denseAndSpread(), clusters = clustersInCoarseTiles();
    const Grouping expectedDense = serialGrouping(dense), expectedClusters = serialGrouping(clusters);
    ASSERT_EQ(expectedDense.coarser, 0);
    ASSERT_GT(expectedDense.tiles.size(), 4096u);
    ASSERT_GT(expectedClusters.coarser, 0);
    ASSERT_LT(expectedClusters.tiles.size(), clusters.points.size() / 8);

    for (int threads : {1, 3, 8}) {
        WorkerPool pool;
        pool.setThreadCount(threads);
        FieldCacheFill fill;
        // The same fill again and again, its working space shrinking and growing.
        const std::pair<const LeafSet*, const Grouping*> runs[] = {
            {&dense, &expectedDense}, {&clusters, &expectedClusters}, {&dense, &expectedDense}};
        for (const auto& [set, expected] : runs) {
            SCOPED_TRACE(set->name + ", " + std::to_string(threads) + " threads");
            const std::vector<Pnt3d> positions = positionsOf(*set);
            fill.sortIntoTiles(positions, octree, pool);
            EXPECT_EQ(fill.layout().coarser, expected->coarser);
            ASSERT_EQ(fill.placed(), expected->placed);
            ASSERT_EQ(fill.tiles().size(), expected->tiles.size());
            for (std::size_t t = 0; t < expected->tiles.size(); ++t) {
                const FieldCacheFill::Tile &got = fill.tiles()[t], &want = expected->tiles[t];
                ASSERT_EQ(got.first, want.first) << "tile " << t;
                ASSERT_EQ(got.count, want.count) << "tile " << t;
                ASSERT_EQ(got.key, want.key) << "tile " << t;
            }
            ASSERT_EQ(fill.placedPositions().size(), positions.size());
            for (std::size_t k = 0; k < positions.size(); ++k)
                ASSERT_EQ(fill.placedPositions()[k], positions[expected->placed[k]]) << k;
        }
    }
}

}  // namespace
