#include "vortex/FieldCacheFill.h"

#include "math/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint64_t ringListLimit = FieldCacheFill::DefaultRingListLimit;

// Leaves a worker locates at a time: enough to outweigh taking a chunk.
constexpr std::size_t LeavesPerChunk = 4096;
// The most blocks of tiles of neighbouring keys that the leaves are dealt into, before each block
// is sorted on its own.
constexpr int MaxBlocks = 256;

// A leaf as its block's sorts see it, in one word: its tile within the block, its place in the
// tile and the leaf. The tiles number at most twice the leaves (fewer than 2^30), so a block of
// one of MaxBlocks parts of them spans fewer than 2^23 tiles.
struct SortKey {
    static constexpr int PlaceBits = 3 * FieldCacheFill::TileBits;
    static constexpr int TileShift = 32 + PlaceBits;
    static_assert(TileShift + 23 <= 64, "a block's tiles fit beside the place and the leaf");

    static std::uint64_t of(std::uint32_t tileInBlock, std::uint16_t place, int leaf) {
        return std::uint64_t(tileInBlock) << TileShift | std::uint64_t(place) << 32 | std::uint32_t(leaf);
    }
    static std::uint32_t tile(std::uint64_t key) { return std::uint32_t(key >> TileShift); }
    static std::uint32_t place(std::uint64_t key) { return std::uint32_t(key >> 32) & ((1u << PlaceBits) - 1); }
    static int leaf(std::uint64_t key) { return int(std::uint32_t(key)); }
};

int chunksOf(std::size_t items, std::size_t perChunk) { return int((items + perChunk - 1) / perChunk); }

// The lattice point of a leaf's lattice coordinate (leaves sit on lattice points).
std::uint32_t latticePoint(double g) { return g > 0.0 ? std::uint32_t(g + 0.5) : 0u; }

// n zeros. Growing as a resize does, by at least doubling, so that a lattice that spreads a
// little every frame does not take new memory every frame.
void zeroed(std::vector<int>& counts, std::size_t n) {
    counts.resize(n);
    std::fill(counts.begin(), counts.end(), 0);
}

// Values of the column terms for the leaves of one batch.
class BatchColumns : public FieldSnapshot::Columns {
public:
    BatchColumns(const std::vector<TwistLog>& values, std::size_t leafCount, const int* leaves)
        : values_(values), leafCount_(leafCount), leaves_(leaves) {}
    const TwistLog& value(int column, int lane) const override {
        return values_[std::size_t(column) * leafCount_ + std::size_t(leaves_[lane])];
    }

private:
    const std::vector<TwistLog>& values_;
    std::size_t leafCount_;
    const int* leaves_;
};

}  // namespace

void FieldCacheFill::fill(const std::vector<TwistOctree::Leaf*>& leaves, const std::vector<Pnt3d>& positions,
                          const TwistOctree& octree, const FieldSnapshot& snapshot,
                          const std::vector<TwistLog>& columnValues, WorkerPool& pool) {
    if (leaves.empty()) return;
    sortIntoTiles(positions, octree, pool);
    binRings(octree, snapshot);
    leaves_ = &leaves;
    snapshot_ = &snapshot;
    kernel_ = SegmentKernel::chosen();
    columnValues_ = &columnValues;
    const int threads = pool.threadCount();
    if (int(scratch_.size()) < threads) scratch_.resize(threads);
    auto task = [this](int tile, int worker) { fillTile(tile, scratch_[worker]); };
    pool.run(int(tiles_.size()), task);
    leaves_ = nullptr;
    snapshot_ = nullptr;
    columnValues_ = nullptr;
}

void FieldCacheFill::locateLeaves(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool,
                                  std::uint32_t lo[3], std::uint32_t hi[3]) {
    const std::size_t n = positions.size();
    tileCells_.resize(3 * n);
    localKeys_.resize(n);
    const int chunks = chunksOf(n, LeavesPerChunk);
    chunkRanges_.resize(6 * std::size_t(chunks));
    // The octree's toGrid, written out so that it costs no call per leaf. A leaf lies on a
    // lattice point, far from where rounding could take it to another.
    const double* m = octree.worldToGrid().data();
    auto locateChunk = [this, &positions, m, n](int chunk, int) {
        // Kept apart from chunkRanges_ until the chunk is done: the chunks' ranges share cache
        // lines, which the threads would otherwise pass to and fro at every leaf.
        std::uint32_t range[6] = {~0u, ~0u, ~0u, 0, 0, 0};
        const std::size_t end = std::min(n, std::size_t(chunk + 1) * LeavesPerChunk);
        for (std::size_t i = std::size_t(chunk) * LeavesPerChunk; i < end; ++i) {
            const Pnt3d& p = positions[i];
            const double g[3] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                 m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
            std::uint32_t local = 0;
            for (int axis = 0; axis < 3; ++axis) {
                const std::uint32_t point = latticePoint(g[axis]);
                const std::uint32_t t = point >> TileBits;
                tileCells_[3 * i + axis] = t;
                range[axis] = std::min(range[axis], t);
                range[3 + axis] = std::max(range[3 + axis], t);
                for (int bit = 0; bit < TileBits; ++bit) local |= ((point >> bit) & 1u) << (3 * bit + axis);
            }
            localKeys_[i] = std::uint16_t(local);
        }
        std::copy(range, range + 6, &chunkRanges_[6 * std::size_t(chunk)]);
    };
    pool.run(chunks, locateChunk);
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = ~0u;
        hi[axis] = 0;
    }
    for (int chunk = 0; chunk < chunks; ++chunk)
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], chunkRanges_[6 * std::size_t(chunk) + axis]);
            hi[axis] = std::max(hi[axis], chunkRanges_[6 * std::size_t(chunk) + 3 + axis]);
        }
}

void FieldCacheFill::sortIntoTiles(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool) {
    std::uint32_t lo[3], hi[3];
    locateLeaves(positions, octree, pool, lo, hi);
    layTiles(positions.size(), lo, hi);
    dealIntoBlocks(pool);
    sortBlocks(positions, pool);
}

void FieldCacheFill::layTiles(std::size_t leafCount, const std::uint32_t lo[3], const std::uint32_t hi[3]) {
    const std::uint64_t most = std::max<std::uint64_t>(4096, 2 * std::uint64_t(leafCount));
    int coarser = 0;
    std::uint64_t span[3], tiles;
    for (;; ++coarser) {
        for (int axis = 0; axis < 3; ++axis) span[axis] = ((hi[axis] - lo[axis]) >> coarser) + 1;
        tiles = span[0] * span[1] * span[2];
        if (tiles <= most) break;
    }
    for (int axis = 0; axis < 3; ++axis) {
        layout_.lo[axis] = lo[axis];
        layout_.span[axis] = span[axis];
    }
    layout_.coarser = coarser;
    layout_.tiles = tiles;
    blockBits_ = 0;
    while (((tiles - 1) >> blockBits_) >= std::uint64_t(MaxBlocks)) ++blockBits_;
    blocks_ = int(((tiles - 1) >> blockBits_) + 1);
}

void FieldCacheFill::dealIntoBlocks(WorkerPool& pool) {
    // Each chunk deals its own leaves, into its own part of byBlock_: one run of the threads
    // where counting all chunks first and dealing them after would take two.
    const std::size_t n = localKeys_.size();
    const int chunks = chunksOf(n, LeavesPerChunk);
    const int blocks = blocks_;
    tileKeys_.resize(n);
    byBlock_.resize(n);
    chunkBlocks_.resize(std::size_t(chunks) * std::size_t(blocks + 1));
    auto dealChunk = [this, n, blocks](int chunk, int) {
        const Layout l = layout_;
        const int blockBits = blockBits_;
        const std::uint32_t inBlock = (std::uint32_t(1) << blockBits) - 1;
        const std::size_t first = std::size_t(chunk) * LeavesPerChunk, end = std::min(n, first + LeavesPerChunk);
        int next[MaxBlocks + 1] = {};
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t* c = &tileCells_[3 * i];
            const std::uint64_t key =
                (std::uint64_t((c[2] - l.lo[2]) >> l.coarser) * l.span[1] + ((c[1] - l.lo[1]) >> l.coarser)) *
                    l.span[0] +
                ((c[0] - l.lo[0]) >> l.coarser);
            tileKeys_[i] = std::uint32_t(key);
            ++next[(key >> blockBits) + 1];
        }
        for (int block = 1; block <= blocks; ++block) next[block] += next[block - 1];
        std::copy(next, next + blocks + 1, &chunkBlocks_[std::size_t(chunk) * std::size_t(blocks + 1)]);
        std::uint64_t* dealt = byBlock_.data() + first;
        for (std::size_t i = first; i < end; ++i) {
            const std::uint32_t key = tileKeys_[i];
            dealt[next[key >> blockBits]++] = SortKey::of(key & inBlock, localKeys_[i], int(i));
        }
    };
    pool.run(chunks, dealChunk);
    blockStarts_.resize(std::size_t(blocks) + 1);
    int start = 0;
    for (int block = 0; block < blocks; ++block) {
        blockStarts_[std::size_t(block)] = start;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            const int* within = &chunkBlocks_[std::size_t(chunk) * std::size_t(blocks + 1)];
            start += within[block + 1] - within[block];
        }
    }
    blockStarts_[std::size_t(blocks)] = start;
}

void FieldCacheFill::sortBlocks(const std::vector<Pnt3d>& positions, WorkerPool& pool) {
    const std::size_t n = positions.size();
    byLocalKey_.resize(n);
    placed_.resize(n);
    placedPositions_.resize(n);
    blockTiles_.resize(n);  // a block has no more tiles with leaves than leaves
    blockTileCounts_.resize(std::size_t(blocks_));
    const int threads = pool.threadCount();
    if (int(scratch_.size()) < threads) scratch_.resize(threads);
    auto sortTask = [this, &positions](int block, int worker) { sortBlock(block, positions, scratch_[worker].counts); };
    pool.run(blocks_, sortTask);
    std::size_t tiles = 0;
    for (int block = 0; block < blocks_; ++block) tiles += std::size_t(blockTileCounts_[block]);
    tiles_.resize(tiles);
    auto into = tiles_.begin();
    for (int block = 0; block < blocks_; ++block) {
        const auto first = blockTiles_.begin() + blockStarts_[block];
        into = std::copy(first, first + blockTileCounts_[block], into);
    }
}

void FieldCacheFill::sortBlock(int block, const std::vector<Pnt3d>& positions, std::vector<int>& counts) {
    // Within a tile, the leaves in the order of the octree's own walk, bit by bit from the
    // tile's top: the leaves of a batch lie close together, and fewer segments reach any of them.
    // Two stable counting sorts of the block's leaves, which come in the order of leaves: by
    // place in tile, then by tile.
    constexpr int LocalKeys = 1 << (3 * TileBits);
    const int first = blockStarts_[block], end = blockStarts_[block + 1];
    const std::uint32_t firstTile = std::uint32_t(block) << blockBits_;
    const int tiles = int(std::min<std::uint64_t>(std::uint64_t(1) << blockBits_, layout_.tiles - firstTile));
    const std::size_t need = std::size_t(std::max(LocalKeys, tiles)) + 1;
    if (counts.size() < need) counts.resize(need);
    int* count = counts.data();
    std::uint64_t* byPlace = byLocalKey_.data();
    // The block's leaves lie in every chunk's part of byBlock_, in order of leaves chunk after
    // chunk.
    const int chunks = chunksOf(localKeys_.size(), LeavesPerChunk);
    auto forEachDealt = [this, block, chunks](auto&& take) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            const int* within = &chunkBlocks_[std::size_t(chunk) * std::size_t(blocks_ + 1)];
            const std::uint64_t* dealt = byBlock_.data() + std::size_t(chunk) * LeavesPerChunk;
            for (int k = within[block]; k < within[block + 1]; ++k) take(dealt[k]);
        }
    };

    std::fill(count, count + LocalKeys + 1, 0);
    forEachDealt([count](std::uint64_t key) { ++count[SortKey::place(key) + 1]; });
    for (int key = 1; key <= LocalKeys; ++key) count[key] += count[key - 1];
    forEachDealt([count, byPlace, first](std::uint64_t key) { byPlace[first + count[SortKey::place(key)]++] = key; });

    std::fill(count, count + tiles + 1, 0);
    for (int k = first; k < end; ++k) ++count[SortKey::tile(byPlace[k]) + 1];
    int filled = 0;
    for (int t = 0; t < tiles; ++t) {
        if (count[t + 1] > 0)
            blockTiles_[std::size_t(first + filled++)] =
                Tile{first + count[t], count[t + 1], firstTile + std::uint32_t(t)};
        count[t + 1] += count[t];
    }
    blockTileCounts_[std::size_t(block)] = filled;
    for (int k = first; k < end; ++k) {
        const int leaf = SortKey::leaf(byPlace[k]);
        const std::size_t at = std::size_t(first + count[SortKey::tile(byPlace[k])]++);
        placed_[at] = leaf;
        placedPositions_[at] = positions[std::size_t(leaf)];
    }
}

void FieldCacheFill::limitRingLists(std::uint64_t entries) { ringListLimit = entries; }

void FieldCacheFill::binRings(const TwistOctree& octree, const FieldSnapshot& snapshot) {
    // The tiles a ring's box may meet along one axis, as a range of tile coordinates: the box's
    // lattice coordinates a point wider on either side, clamped to the tiles there are. Empty
    // when the box misses them all or is not a number.
    auto along = [this](double gLo, double gHi, int axis, std::uint32_t& first, std::uint32_t& last) {
        const double tile = double(1u << TileBits);
        const double a = std::floor((std::floor(gLo) - 1.0) / tile) - double(layout_.lo[axis]);
        const double b = std::floor((std::ceil(gHi) + 1.0) / tile) - double(layout_.lo[axis]);
        const double top = double((layout_.span[axis] << layout_.coarser) - 1);
        if (!(a <= top && b >= 0.0 && a <= b)) return false;
        first = std::uint32_t(std::max(a, 0.0)) >> layout_.coarser;
        last = std::uint32_t(std::min(b, top)) >> layout_.coarser;
        return true;
    };
    const int rings = snapshot.ringCount();
    ringTiles_.resize(6 * std::size_t(rings));
    std::uint64_t total = 0;
    for (int r = 0; r < rings; ++r) {
        std::uint32_t* range = &ringTiles_[6 * std::size_t(r)];
        const SegmentKernel::Ring& ring = snapshot.kernelRing(r);
        const Pnt3d gLo = octree.toGrid(Pnt3d(ring.lo[0], ring.lo[1], ring.lo[2]));
        const Pnt3d gHi = octree.toGrid(Pnt3d(ring.hi[0], ring.hi[1], ring.hi[2]));
        bool meets = true;
        for (int axis = 0; axis < 3 && meets; ++axis)
            meets = along(gLo[axis], gHi[axis], axis, range[axis], range[3 + axis]);
        if (!meets) {
            range[0] = 1;
            range[3] = 0;  // no tile
            continue;
        }
        std::uint64_t met = 1;
        for (int axis = 0; axis < 3; ++axis) met *= std::uint64_t(range[3 + axis] - range[axis] + 1);
        total += met;
    }
    // Rings so thick that their lists would outgrow memory (a hand-set "thickness" can make every
    // ring meet every tile): every tile then tests every ring, which gives the same rings in the
    // same order.
    everyRing_ = total > ringListLimit;
    if (everyRing_) return;

    zeroed(binStarts_, std::size_t(layout_.tiles) + 1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < rings; ++r) {
            const std::uint32_t* range = &ringTiles_[6 * std::size_t(r)];
            for (std::uint32_t z = range[2]; range[0] <= range[3] && z <= range[5]; ++z)
                for (std::uint32_t y = range[1]; y <= range[4]; ++y)
                    for (std::uint32_t x = range[0]; x <= range[3]; ++x) {
                        const std::uint64_t key = (z * layout_.span[1] + y) * layout_.span[0] + x;
                        if (pass == 0)
                            ++binStarts_[key + 1];
                        else
                            binned_[binFill_[key]++] = r;
                    }
        }
        if (pass == 0) {
            for (std::size_t t = 1; t <= layout_.tiles; ++t) binStarts_[t] += binStarts_[t - 1];
            binned_.resize(std::size_t(binStarts_[layout_.tiles]));
            binFill_.resize(std::size_t(layout_.tiles));
            std::copy(binStarts_.begin(), binStarts_.end() - 1, binFill_.begin());
        }
    }
}

void FieldCacheFill::fillTile(int tileIndex, Scratch& scratch) const {
    const Tile& tile = tiles_[tileIndex];
    const std::vector<TwistOctree::Leaf*>& leaves = *leaves_;
    const int* placed = placed_.data() + tile.first;
    const Pnt3d* positions = placedPositions_.data() + tile.first;
    Pnt3d lo = positions[0], hi = lo;
    for (int i = 1; i < tile.count; ++i) {
        const Pnt3d& p = positions[i];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    if (everyRing_)
        snapshot_->ringsMeeting(lo, hi, scratch.candidates);
    else
        snapshot_->ringsMeeting(lo, hi, binned_.data() + binStarts_[tile.key],
                                binStarts_[tile.key + 1] - binStarts_[tile.key], scratch.candidates);
    snapshot_->plan(scratch.candidates, scratch.plan);

    const int W = kernel_.lanes;
    FieldSnapshot::Points points;
    FieldSnapshot::Twists sums;
    int batch[SegmentKernel::MaxLanes];
    for (int first = 0; first < tile.count; first += W) {
        const int count = std::min(W, tile.count - first);
        for (int l = 0; l < W; ++l) {
            // Lanes past the tile's end repeat its last leaf; their sums are not stored.
            const int k = first + std::min(l, count - 1);
            batch[l] = placed[k];
            const Pnt3d& p = positions[k];
            points.x[l] = p.x;
            points.y[l] = p.y;
            points.z[l] = p.z;
        }
        // The leaves lie all over memory: those of the next batch are asked for now.
        for (int k = first + W; k < std::min(first + 2 * W, tile.count); ++k) __builtin_prefetch(leaves[placed[k]], 1);
        const BatchColumns columns(*columnValues_, leaves.size(), batch);
        snapshot_->sum(kernel_, points, scratch.plan, scratch.candidates, &columns, sums);
        for (int l = 0; l < count; ++l)
            leaves[batch[l]]->value = TwistLog(sums.c[0][l], sums.c[1][l], sums.c[2][l], sums.c[3][l],
                                               sums.c[4][l], sums.c[5][l]);
    }
}
