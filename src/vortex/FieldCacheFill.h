#pragma once

#include "vortex/FieldSnapshot.h"
#include "vortex/PlugOctree.h"

#include <cstdint>
#include <vector>

class WorkerPool;

// Fills new leaves of the field cache with the direct sum of a snapshot of the sources. The
// leaves are grouped by the tile of the lattice they lie in; a tile sums only the rings whose
// box meets it, a batch of the segment kernel's lanes of leaves at a time, and the tiles are shared out
// over the worker threads. A leaf's value depends on its position alone, so it comes out the
// same whatever the grouping and however many threads run. Keeps its working space from one
// fill to the next.
class FieldCacheFill {
public:
    // Lattice points per tile side, as a power of two.
    static constexpr int TileBits = 3;

    // columnValues holds, column after column, one value per leaf in the order of leaves.
    void fill(const std::vector<TwistOctree::Leaf*>& leaves, const TwistOctree& octree,
              const FieldSnapshot& snapshot, const std::vector<TwistLog>& columnValues, WorkerPool& pool);

private:
    struct Tile {
        int first;
        int count;
    };
    struct Scratch {
        std::vector<int> candidates;
        std::vector<FieldSnapshot::PlanStep> plan;
    };

    // Groups the leaves by tile with a counting sort: one pass to count the leaves of each tile,
    // one to place them. A lattice so wide and so sparsely filled that its tiles would not fit
    // a count array of about the leaves' number is grouped in coarser tiles, which changes no
    // leaf's value.
    void sortIntoTiles(const std::vector<TwistOctree::Leaf*>& leaves, const TwistOctree& octree);
    void fillTile(int tile, Scratch& scratch) const;

    std::vector<std::uint32_t> tileCells_;  // x, y, z per leaf
    std::vector<std::uint32_t> tileKeys_;   // per leaf
    std::vector<int> tileCounts_;           // per tile, then where each tile starts
    std::vector<int> placed_;               // the leaves, tile after tile
    std::vector<Tile> tiles_;
    std::vector<Scratch> scratch_;

    // The fill in progress.
    const std::vector<TwistOctree::Leaf*>* leaves_ = nullptr;
    const FieldSnapshot* snapshot_ = nullptr;
    const std::vector<TwistLog>* columnValues_ = nullptr;
    SegmentKernel::Choice kernel_ = SegmentKernel::chosen();
};
