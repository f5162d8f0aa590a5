#include "vortex/FieldCacheFill.h"

#include "math/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace {

// The tile coordinate of a leaf's lattice coordinate (leaves sit on lattice points).
std::uint32_t tileIndex(double g) { return g > 0.0 ? std::uint32_t(g + 0.5) >> FieldCacheFill::TileBits : 0u; }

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

void FieldCacheFill::fill(const std::vector<TwistOctree::Leaf*>& leaves, const TwistOctree& octree,
                          const FieldSnapshot& snapshot, const std::vector<TwistLog>& columnValues,
                          WorkerPool& pool) {
    if (leaves.empty()) return;
    sortIntoTiles(leaves, octree);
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

void FieldCacheFill::sortIntoTiles(const std::vector<TwistOctree::Leaf*>& leaves, const TwistOctree& octree) {
    const std::size_t n = leaves.size();
    tileCells_.resize(3 * n);
    std::uint32_t lo[3] = {~0u, ~0u, ~0u}, hi[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const Pnt3d g = octree.toGrid(leaves[i]->position);
        for (int axis = 0; axis < 3; ++axis) {
            const std::uint32_t t = tileIndex(g[axis]);
            tileCells_[3 * i + axis] = t;
            lo[axis] = std::min(lo[axis], t);
            hi[axis] = std::max(hi[axis], t);
        }
    }
    const std::uint64_t most = std::max<std::uint64_t>(4096, 2 * std::uint64_t(n));
    int coarser = 0;
    std::uint64_t span[3], tiles;
    for (;; ++coarser) {
        for (int axis = 0; axis < 3; ++axis) span[axis] = ((hi[axis] - lo[axis]) >> coarser) + 1;
        tiles = span[0] * span[1] * span[2];
        if (tiles <= most) break;
    }
    tileKeys_.resize(n);
    tileCounts_.assign(std::size_t(tiles) + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t* c = &tileCells_[3 * i];
        const std::uint64_t key = (std::uint64_t((c[2] - lo[2]) >> coarser) * span[1] + ((c[1] - lo[1]) >> coarser)) *
                                      span[0] +
                                  ((c[0] - lo[0]) >> coarser);
        tileKeys_[i] = std::uint32_t(key);
        ++tileCounts_[key + 1];
    }
    tiles_.clear();
    for (std::size_t t = 1; t <= tiles; ++t) {
        if (tileCounts_[t] > 0) tiles_.push_back(Tile{tileCounts_[t - 1], tileCounts_[t]});
        tileCounts_[t] += tileCounts_[t - 1];
    }
    placed_.resize(n);
    for (std::size_t i = 0; i < n; ++i) placed_[tileCounts_[tileKeys_[i]]++] = int(i);
}

void FieldCacheFill::fillTile(int tileIndex, Scratch& scratch) const {
    const Tile& tile = tiles_[tileIndex];
    const std::vector<TwistOctree::Leaf*>& leaves = *leaves_;
    const int* placed = placed_.data() + tile.first;
    Pnt3d lo = leaves[placed[0]]->position, hi = lo;
    for (int i = 1; i < tile.count; ++i) {
        const Pnt3d& p = leaves[placed[i]]->position;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    snapshot_->ringsMeeting(lo, hi, scratch.candidates);
    snapshot_->plan(scratch.candidates, scratch.plan);

    const int W = kernel_.lanes;
    FieldSnapshot::Points points;
    FieldSnapshot::Twists sums;
    int batch[SegmentKernel::MaxLanes];
    for (int first = 0; first < tile.count; first += W) {
        const int count = std::min(W, tile.count - first);
        for (int l = 0; l < W; ++l) {
            // Lanes past the tile's end repeat its last leaf; their sums are not stored.
            batch[l] = placed[first + std::min(l, count - 1)];
            const Pnt3d& p = leaves[batch[l]]->position;
            points.x[l] = p.x;
            points.y[l] = p.y;
            points.z[l] = p.z;
        }
        const BatchColumns columns(*columnValues_, leaves.size(), batch);
        snapshot_->sum(kernel_, points, scratch.plan, scratch.candidates, &columns, sums);
        for (int l = 0; l < count; ++l)
            leaves[batch[l]]->value = TwistLog(sums.c[0][l], sums.c[1][l], sums.c[2][l], sums.c[3][l],
                                               sums.c[4][l], sums.c[5][l]);
    }
}
