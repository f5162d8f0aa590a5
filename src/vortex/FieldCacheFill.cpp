#include "vortex/FieldCacheFill.h"

#include "math/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint64_t ringListLimit = FieldCacheFill::DefaultRingListLimit;

// Leaves a worker locates at a time: enough to outweigh taking a chunk.
constexpr std::size_t LeavesPerChunk = 4096;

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
    const int chunks = int((n + LeavesPerChunk - 1) / LeavesPerChunk);
    chunkRanges_.resize(6 * std::size_t(chunks));
    auto locateChunk = [this, &positions, &octree, n](int chunk, int) {
        std::uint32_t* range = &chunkRanges_[6 * std::size_t(chunk)];
        for (int axis = 0; axis < 3; ++axis) {
            range[axis] = ~0u;
            range[3 + axis] = 0;
        }
        const std::size_t end = std::min(n, std::size_t(chunk + 1) * LeavesPerChunk);
        for (std::size_t i = std::size_t(chunk) * LeavesPerChunk; i < end; ++i) {
            const Pnt3d g = octree.toGrid(positions[i]);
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
    const std::size_t n = positions.size();
    std::uint32_t lo[3], hi[3];
    locateLeaves(positions, octree, pool, lo, hi);
    // Within a tile, the leaves in the order of the octree's own walk, bit by bit from the
    // tile's top: the leaves of a batch lie close together, and fewer segments reach any of them.
    constexpr int LocalKeys = 1 << (3 * TileBits);
    zeroed(tileCounts_, LocalKeys + 1);
    for (std::size_t i = 0; i < n; ++i) ++tileCounts_[localKeys_[i] + 1];
    for (int k = 1; k <= LocalKeys; ++k) tileCounts_[k] += tileCounts_[k - 1];
    byLocalKey_.resize(n);
    for (std::size_t i = 0; i < n; ++i) byLocalKey_[tileCounts_[localKeys_[i]]++] = int(i);

    const std::uint64_t most = std::max<std::uint64_t>(4096, 2 * std::uint64_t(n));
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
    tileKeys_.resize(n);
    const int chunks = int((n + LeavesPerChunk - 1) / LeavesPerChunk);
    auto keyChunk = [this, n, &lo, &span, coarser](int chunk, int) {
        const std::size_t end = std::min(n, std::size_t(chunk + 1) * LeavesPerChunk);
        for (std::size_t i = std::size_t(chunk) * LeavesPerChunk; i < end; ++i) {
            const std::uint32_t* c = &tileCells_[3 * i];
            const std::uint64_t key =
                (std::uint64_t((c[2] - lo[2]) >> coarser) * span[1] + ((c[1] - lo[1]) >> coarser)) * span[0] +
                ((c[0] - lo[0]) >> coarser);
            tileKeys_[i] = std::uint32_t(key);
        }
    };
    pool.run(chunks, keyChunk);
    zeroed(tileCounts_, std::size_t(tiles) + 1);
    for (std::size_t i = 0; i < n; ++i) ++tileCounts_[tileKeys_[i] + 1];
    tiles_.clear();
    for (std::size_t t = 1; t <= tiles; ++t) {
        if (tileCounts_[t] > 0) tiles_.push_back(Tile{tileCounts_[t - 1], tileCounts_[t], std::uint32_t(t - 1)});
        tileCounts_[t] += tileCounts_[t - 1];
    }
    placed_.resize(n);
    for (int i : byLocalKey_) placed_[tileCounts_[tileKeys_[i]]++] = i;
    placedPositions_.resize(n);
    auto gatherChunk = [this, n, &positions](int chunk, int) {
        const std::size_t end = std::min(n, std::size_t(chunk + 1) * LeavesPerChunk);
        for (std::size_t k = std::size_t(chunk) * LeavesPerChunk; k < end; ++k) placedPositions_[k] = positions[placed_[k]];
    };
    pool.run(chunks, gatherChunk);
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
