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

    // positions holds the leaves' positions, columnValues, column after column, one value per
    // leaf; both in the order of leaves.
    void fill(const std::vector<TwistOctree::Leaf*>& leaves, const std::vector<Pnt3d>& positions,
              const TwistOctree& octree, const FieldSnapshot& snapshot, const std::vector<TwistLog>& columnValues,
              WorkerPool& pool);

    // The most entries that the lists of the rings meeting each tile may hold together (64 MB
    // unless a test asks for fewer); past it every tile tests every ring.
    static constexpr std::uint64_t DefaultRingListLimit = std::uint64_t(1) << 24;
    static void limitRingLists(std::uint64_t entries);

private:
    struct Tile {
        int first;
        int count;
        std::uint32_t key;
    };
    // How the tiles are laid: their lowest coordinates, how many along each axis, how much
    // coarser than TileBits they are (as a power of two), and how many in all.
    struct Layout {
        std::uint32_t lo[3];
        std::uint64_t span[3];
        int coarser;
        std::uint64_t tiles;
    };
    struct Scratch {
        std::vector<int> candidates;
        std::vector<FieldSnapshot::PlanStep> plan;
    };

    // Groups the leaves by tile with counting sorts, ordered within a tile as the octree walks
    // its lattice points. A lattice so wide and so sparsely filled that its tiles would not fit
    // a count array of about the leaves' number is grouped in coarser tiles, which changes no
    // leaf's value.
    void sortIntoTiles(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool);
    // Every leaf's tile and place in its tile, worked out in chunks on every thread, and the
    // range of tiles the leaves reach.
    void locateLeaves(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool,
                      std::uint32_t lo[3], std::uint32_t hi[3]);
    // Lists in every tile, in order, the rings whose box may meet it: each tile then tests
    // those alone instead of every ring.
    void binRings(const TwistOctree& octree, const FieldSnapshot& snapshot);

    void fillTile(int tile, Scratch& scratch) const;

    std::vector<std::uint32_t> tileCells_;  // x, y, z per leaf
    std::vector<std::uint16_t> localKeys_;  // per leaf: its place in its tile
    std::vector<std::uint32_t> chunkRanges_;  // per chunk of leaves: the least and the most tile on each axis
    std::vector<int> byLocalKey_;           // the leaves in order of that place
    std::vector<std::uint32_t> tileKeys_;   // per leaf
    std::vector<int> tileCounts_;           // per tile, then where each tile starts
    std::vector<int> placed_;               // the leaves, tile after tile
    std::vector<Pnt3d> placedPositions_;    // their positions, in that order
    Layout layout_{};
    std::vector<std::uint32_t> ringTiles_;  // per ring: its first and last tile on each axis
    std::vector<int> binStarts_;            // per tile: where its rings start in binned_
    std::vector<int> binFill_;
    std::vector<int> binned_;               // the rings of each tile, tile after tile
    bool everyRing_ = false;                // the lists were too long to make: no lists
    std::vector<Tile> tiles_;
    std::vector<Scratch> scratch_;

    // The fill in progress.
    const std::vector<TwistOctree::Leaf*>* leaves_ = nullptr;
    const FieldSnapshot* snapshot_ = nullptr;
    const std::vector<TwistLog>* columnValues_ = nullptr;
    SegmentKernel::Choice kernel_ = SegmentKernel::chosen();
};
