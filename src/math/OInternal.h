#pragma once

#include "math/OLeaf.h"
#include "math/ONode.h"
#include "math/OSphere.h"
#include "math/OctreeLattice.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T> class OInternal;

// Where the nodes of one octree come from: blocks of nodes, each twice the size of the one
// before, owned until the octree goes. The nodes a lattice gives up when it is laid again are
// handed out again by the next insertions, so that rebuilding a lattice every frame allocates
// nothing once the blocks hold as many nodes as a frame needs. A leaf handed out again starts
// with an empty value (a list leaf keeps its capacity, not its items).
template <class T>
class ONodePool {
public:
    ONodePool() = default;
    ONodePool(const ONodePool&) = delete;
    ONodePool& operator=(const ONodePool&) = delete;

    OInternal<T>* internal() { return take(internals_, internalBlocks_); }
    OLeaf<T>* leaf() {
        OLeaf<T>* node = take(leaves_, leafBlocks_);
        empty(node->value);
        return node;
    }
    // Takes back node and everything below it; bit is the level node's children are at (1 for
    // the children of the lowest inner nodes, which are leaves).
    void takeBack(ONode<T>* node, uint32_t bit);

private:
    template <class U>
    static void empty(std::vector<U>& value) { value.clear(); }
    template <class U>
    static void empty(U& value) { value = U(); }

    template <class Node>
    static Node* take(std::vector<Node*>& free, std::vector<std::unique_ptr<Node[]>>& blocks) {
        if (free.empty()) {
            const std::size_t size = std::size_t(64) << std::min<std::size_t>(blocks.size(), 16);
            blocks.emplace_back(new Node[size]);
            for (std::size_t i = size; i-- > 0;) free.push_back(&blocks.back()[i]);
        }
        Node* node = free.back();
        free.pop_back();
        return node;
    }

    std::vector<std::unique_ptr<OInternal<T>[]>> internalBlocks_;
    std::vector<std::unique_ptr<OLeaf<T>[]>> leafBlocks_;
    std::vector<OInternal<T>*> internals_;
    std::vector<OLeaf<T>*> leaves_;
};

// An inner node of an octree lattice: eight children, null where nothing was created. The
// octree's root is one; the others are taken from the octree's node pool by insertions, and the
// pool owns them.
template <class T>
class OInternal final : public ONode<T> {
public:
    OInternal() : children_{} {}
    OInternal(const OInternal&) = delete;
    OInternal& operator=(const OInternal&) = delete;
    ~OInternal() override = default;

    // Both descents loop instead of recursing: they run eight times per sample site.
    OLeaf<T>* find(const OCell& cell, uint32_t bit) const override {
        const OInternal<T>* node = this;
        for (; bit > 1; bit /= 2) {
            node = static_cast<const OInternal<T>*>(node->children_[cell.childIndex(bit)]);
            if (!node) return nullptr;
        }
        return static_cast<OLeaf<T>*>(node->children_[cell.childIndex(bit)]);
    }

    OLeaf<T>* insert(const OCell& cell, uint32_t bit, ONodePool<T>& pool) override {
        OInternal<T>* node = this;
        for (; bit > 1; bit /= 2) {
            ONode<T>*& child = node->children_[cell.childIndex(bit)];
            if (!child) child = pool.internal();
            node = static_cast<OInternal<T>*>(child);
        }
        ONode<T>*& slot = node->children_[cell.childIndex(bit)];
        if (slot) return nullptr;
        OLeaf<T>* leaf = pool.leaf();
        slot = leaf;
        return leaf;
    }

    void drawPoints() const override {
        for (const ONode<T>* child : children_)
            if (child) child->drawPoints();
    }

    void drawCrosses() const override {
        for (const ONode<T>* child : children_)
            if (child) child->drawCrosses();
    }

    // The lattice point nearest to g (lattice coordinates, already within 0..size), created
    // when missing; the new leaf, or null when it existed.
    // The inner child in slot i, taken from pool when missing (this node's children are not
    // leaves).
    OInternal<T>* innerChild(int i, ONodePool<T>& pool) {
        if (!children_[i]) children_[i] = pool.internal();
        return static_cast<OInternal<T>*>(children_[i]);
    }

    OLeaf<T>* findAt(const Pnt3d& g, uint32_t size) const {
        return find(OctreeLattice::nearestCell(g), OctreeLattice::topLevel(size));
    }

    // Hands every node below this one, whose children are at level bit, back to pool.
    void giveChildrenBack(uint32_t bit, ONodePool<T>& pool) {
        for (ONode<T>*& child : children_) {
            if (child) pool.takeBack(child, bit / 2);
            child = nullptr;
        }
    }

    // Creates every missing leaf of the lattice whose cell the sphere reaches, with its world
    // position, below this node whose block starts at origin.
    void touchSphere(const OSphere& sphere, const OCell& origin, uint32_t bit, ONodePool<T>& pool) {
        for (int i = 0; i < 8; ++i) {
            const OCell c = origin.childOrigin(i, bit);
            if (!c.within(sphere.size) || !sphere.reaches(c, bit)) continue;
            ONode<T>*& child = children_[i];
            if (bit > 1) {
                if (!child) child = pool.internal();
                static_cast<OInternal<T>*>(child)->touchSphere(sphere, c, bit / 2, pool);
            } else if (!child) {
                OLeaf<T>* leaf = pool.leaf();
                leaf->position = OctreeLattice::worldPosition(*sphere.gridToWorld, c);
                child = leaf;
            }
        }
    }

    // Appends every existing leaf whose cell the sphere reaches, depth first, children in
    // index order.
    void collectSphere(const OSphere& sphere, const OCell& origin, uint32_t bit,
                       std::vector<OLeaf<T>*>& leaves) const {
        for (int i = 0; i < 8; ++i) {
            ONode<T>* child = children_[i];
            if (!child) continue;
            const OCell c = origin.childOrigin(i, bit);
            if (!sphere.reaches(c, bit)) continue;
            if (bit > 1)
                static_cast<const OInternal<T>*>(child)->collectSphere(sphere, c, bit / 2, leaves);
            else
                leaves.push_back(static_cast<OLeaf<T>*>(child));
        }
    }

    // Calls visit on every leaf below this node, depth first, children in index order.
    template <class Visit>
    void forEachLeaf(uint32_t bit, Visit&& visit) {
        for (ONode<T>* child : children_) {
            if (!child) continue;
            if (bit > 1)
                static_cast<OInternal<T>*>(child)->forEachLeaf(bit / 2, visit);
            else
                visit(*static_cast<OLeaf<T>*>(child));
        }
    }

    const ONode<T>* child(int i) const { return children_[i]; }

private:
    ONode<T>* children_[8];
};

template <class T>
void ONodePool<T>::takeBack(ONode<T>* node, uint32_t bit) {
    if (bit == 0) {
        leaves_.push_back(static_cast<OLeaf<T>*>(node));
        return;
    }
    OInternal<T>* inner = static_cast<OInternal<T>*>(node);
    inner->giveChildrenBack(bit, *this);
    internals_.push_back(inner);
}
