#include "vortex/FieldCacheFill.h"

#include "math/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int W = FieldSnapshot::Lanes;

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
    placed_.clear();
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Pnt3d g = octree.toGrid(leaves[i]->position);
        placed_.push_back(Placed{tileIndex(g.x), tileIndex(g.y), tileIndex(g.z), int(i)});
    }
    std::sort(placed_.begin(), placed_.end());
    tiles_.clear();
    for (int i = 0; i < int(placed_.size()); ++i) {
        const Placed& p = placed_[i];
        if (i == 0 || p.tx != placed_[i - 1].tx || p.ty != placed_[i - 1].ty || p.tz != placed_[i - 1].tz)
            tiles_.push_back(Tile{i, 0});
        ++tiles_.back().count;
    }
}

void FieldCacheFill::fillTile(int tileIndex, Scratch& scratch) const {
    const Tile& tile = tiles_[tileIndex];
    const std::vector<TwistOctree::Leaf*>& leaves = *leaves_;
    const Placed* placed = placed_.data() + tile.first;
    Pnt3d lo = leaves[placed[0].leaf]->position, hi = lo;
    for (int i = 1; i < tile.count; ++i) {
        const Pnt3d& p = leaves[placed[i].leaf]->position;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    snapshot_->ringsMeeting(lo, hi, scratch.candidates);
    snapshot_->plan(scratch.candidates, scratch.plan);

    FieldSnapshot::Points points;
    FieldSnapshot::Twists sums;
    int batch[W];
    for (int first = 0; first < tile.count; first += W) {
        const int count = std::min(W, tile.count - first);
        for (int l = 0; l < W; ++l) {
            // Lanes past the tile's end repeat its last leaf; their sums are not stored.
            batch[l] = placed[first + std::min(l, count - 1)].leaf;
            const Pnt3d& p = leaves[batch[l]]->position;
            points.x[l] = p.x;
            points.y[l] = p.y;
            points.z[l] = p.z;
        }
        const BatchColumns columns(*columnValues_, leaves.size(), batch);
        snapshot_->sum(points, scratch.plan, scratch.candidates, &columns, sums);
        for (int l = 0; l < count; ++l)
            leaves[batch[l]]->value = TwistLog(sums.c[0][l], sums.c[1][l], sums.c[2][l], sums.c[3][l],
                                               sums.c[4][l], sums.c[5][l]);
    }
}
