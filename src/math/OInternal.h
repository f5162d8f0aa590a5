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
// before, owned until the octree goes. A lattice laid again gives all its nodes back at once, and
// the next insertions take them again from the first block on, in order, so that rebuilding a
// lattice every frame allocates nothing once the blocks hold as many nodes as a frame needs, and
// the nodes made one after the other lie side by side. A node handed out again starts as a new
// one: an inner node without children, a leaf with an empty value (a list leaf keeps its
// capacity, not its items).
template <class T>
class ONodePool {
public:
    ONodePool() = default;
    ONodePool(const ONodePool&) = delete;
    ONodePool& operator=(const ONodePool&) = delete;

    OInternal<T>* internal() {
        OInternal<T>* node = internals_.take();
        node->forgetChildren();
        return node;
    }
    OLeaf<T>* leaf() {
        OLeaf<T>* node = leaves_.take();
        empty(node->value);
        return node;
    }
    // Takes back every node handed out.
    void takeBackAll() {
        internals_.rewind();
        leaves_.rewind();
    }

private:
    template <class U>
    static void empty(std::vector<U>& value) { value.clear(); }
    template <class U>
    static void empty(U& value) { value = U(); }

    template <class Node>
    class Blocks {
    public:
        Node* take() {
            while (block_ < blocks_.size() && next_ == sizeOf(block_)) {
                ++block_;
                next_ = 0;
            }
            if (block_ == blocks_.size()) blocks_.emplace_back(new Node[sizeOf(block_)]);
            return &blocks_[block_][next_++];
        }
        void rewind() {
            block_ = 0;
            next_ = 0;
        }

    private:
        static std::size_t sizeOf(std::size_t block) { return std::size_t(64) << std::min<std::size_t>(block, 16); }

        std::vector<std::unique_ptr<Node[]>> blocks_;
        std::size_t block_ = 0;  // where the next node comes from
        std::size_t next_ = 0;
    };

    Blocks<OInternal<T>> internals_;
    Blocks<OLeaf<T>> leaves_;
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

    // Drops every child; the nodes below stay the pool's.
    void forgetChildren() {
        for (ONode<T>*& child : children_) child = nullptr;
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
