#pragma once

#include <cstdint>

// A lattice point of an octree: three unsigned lattice coordinates.
struct OCell {
    uint32_t x, y, z;

    // The child slot of this cell at the tree level whose bit is given: x varies fastest.
    int childIndex(uint32_t bit) const {
        return ((x & bit) ? 1 : 0) | ((y & bit) ? 2 : 0) | ((z & bit) ? 4 : 0);
    }
    // The corner of a block of side bit that child slot i of a block at this origin starts at.
    OCell childOrigin(int i, uint32_t bit) const {
        return OCell{x + ((i & 1) ? bit : 0u), y + ((i & 2) ? bit : 0u), z + ((i & 4) ? bit : 0u)};
    }
    bool within(uint32_t size) const { return x <= size && y <= size && z <= size; }
};
