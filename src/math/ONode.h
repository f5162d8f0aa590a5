#pragma once

#include "math/OCell.h"

template <class T> class OLeaf;
template <class T> class ONodePool;

// A node of an octree lattice: an OInternal with eight children or an OLeaf holding one
// lattice point's value. bit is the level being descended: the bit of the cell coordinates
// that picks the child slot, halving down to 1 just above the leaves.
template <class T>
class ONode {
public:
    virtual ~ONode() = default;
    // The leaf of cell below this node, or null; creates nothing.
    virtual OLeaf<T>* find(const OCell& cell, uint32_t bit) const = 0;
    // Creates the missing nodes down to the leaf of cell, taking them from pool; the new leaf,
    // or null when it existed.
    virtual OLeaf<T>* insert(const OCell& cell, uint32_t bit, ONodePool<T>& pool) = 0;
    // One GL vertex per leaf, inside the caller's GL_POINTS batch.
    virtual void drawPoints() const = 0;
    // Three GL segments per leaf, inside the caller's GL_LINES batch.
    virtual void drawCrosses() const = 0;

protected:
    ONode() = default;
    ONode(const ONode&) = default;
    ONode& operator=(const ONode&) = default;
};
