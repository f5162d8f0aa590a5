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

    // A tile's leaves: where they start among the placed leaves, how many, and the tile's key.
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

    // Groups the leaves by tile, the tiles in order of their keys and the leaves within a tile
    // as the octree walks its lattice points (leaves at the same point in order of leaves). A
    // lattice so wide and so sparsely filled that its tiles would not fit a count array of about
    // the leaves' number is grouped in coarser tiles, which changes no leaf's value. The threads
    // deal chunks of leaves into blocks of tiles, then sort whole blocks: the grouping is the
    // same however many threads make it.
    void sortIntoTiles(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool);
    // The grouping the last sortIntoTiles made.
    const std::vector<int>& placed() const { return placed_; }
    const std::vector<Pnt3d>& placedPositions() const { return placedPositions_; }
    const std::vector<Tile>& tiles() const { return tiles_; }
    const Layout& layout() const { return layout_; }

private:
    struct Scratch {
        std::vector<int> candidates;
        std::vector<FieldSnapshot::PlanStep> plan;
        std::vector<int> counts;  // of the block being sorted
    };

    // Every leaf's tile and place in its tile, worked out in chunks on every thread, and the
    // range of tiles the leaves reach.
    void locateLeaves(const std::vector<Pnt3d>& positions, const TwistOctree& octree, WorkerPool& pool,
                      std::uint32_t lo[3], std::uint32_t hi[3]);
    // The tiles' layout for leaves reaching the tiles from lo to hi, and the blocks of tiles.
    void layTiles(std::size_t leafCount, const std::uint32_t lo[3], const std::uint32_t hi[3]);
    // Every leaf's tile key, and each chunk's leaves dealt into the blocks of their tiles, in
    // order of leaves within a block.
    void dealIntoBlocks(WorkerPool& pool);
    // Every block's leaves in their tiles, in order, their positions, and the tiles that hold any.
    void sortBlocks(const std::vector<Pnt3d>& positions, WorkerPool& pool);
    void sortBlock(int block, const std::vector<Pnt3d>& positions, std::vector<int>& counts);
    // Lists in every tile, in order, the rings whose box may meet it: each tile then tests
    // those alone instead of every ring.
    void binRings(const TwistOctree& octree, const FieldSnapshot& snapshot);

    void fillTile(int tile, Scratch& scratch) const;

    std::vector<std::uint32_t> tileCells_;  // x, y, z per leaf
    std::vector<std::uint16_t> localKeys_;  // per leaf: its place in its tile
    std::vector<std::uint32_t> chunkRanges_;  // per chunk of leaves: the least and the most tile on each axis
    std::vector<std::uint32_t> tileKeys_;   // per leaf
    // Tiles of neighbouring keys go together in blocks, 1 << blockBits_ tiles to a block.
    int blockBits_ = 0;
    int blocks_ = 0;
    std::vector<int> chunkBlocks_;          // per chunk of leaves: where each block starts in its part of byBlock_
    std::vector<int> blockStarts_;          // per block: where its leaves start once sorted
    std::vector<std::uint64_t> byBlock_;    // the leaves, chunk after chunk, block after block within a chunk,
                                            // with their tiles and places
    std::vector<std::uint64_t> byLocalKey_;  // the same, in order of place in tile within each block
    std::vector<Tile> blockTiles_;          // per block, from its first leaf on: its tiles that hold leaves
    std::vector<int> blockTileCounts_;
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
