#pragma once

#include "math/OLeaf.h"
#include "math/ONode.h"
#include "math/OSphere.h"
#include "math/OctreeLattice.h"

#include <vector>

// An inner node of an octree lattice: eight owned children, null where nothing was created.
// The octree's root is one; the others are made on demand by insertions.
template <class T>
class OInternal : public ONode<T> {
public:
    OInternal() : children_{} {}
    OInternal(const OInternal&) = delete;
    OInternal& operator=(const OInternal&) = delete;
    ~OInternal() override { deleteChildren(); }

    // Both descents loop instead of recursing: they run eight times per sample site.
    OLeaf<T>* find(const OCell& cell, uint32_t bit) const override {
        const OInternal<T>* node = this;
        for (; bit > 1; bit /= 2) {
            node = static_cast<const OInternal<T>*>(node->children_[cell.childIndex(bit)]);
            if (!node) return nullptr;
        }
        return static_cast<OLeaf<T>*>(node->children_[cell.childIndex(bit)]);
    }

    OLeaf<T>* insert(const OCell& cell, uint32_t bit) override {
        OInternal<T>* node = this;
        for (; bit > 1; bit /= 2) {
            ONode<T>*& child = node->children_[cell.childIndex(bit)];
            if (!child) child = new OInternal<T>();
            node = static_cast<OInternal<T>*>(child);
        }
        ONode<T>*& slot = node->children_[cell.childIndex(bit)];
        if (slot) return nullptr;
        OLeaf<T>* leaf = new OLeaf<T>();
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
    OLeaf<T>* insertAt(const Pnt3d& g, uint32_t size) {
        return insert(OctreeLattice::nearestCell(g), OctreeLattice::topLevel(size));
    }

    OLeaf<T>* findAt(const Pnt3d& g, uint32_t size) const {
        return find(OctreeLattice::nearestCell(g), OctreeLattice::topLevel(size));
    }

    void deleteChildren() {
        for (ONode<T>*& child : children_) {
            delete child;
            child = nullptr;
        }
    }

    // Creates every missing leaf of the lattice whose cell the sphere reaches, with its world
    // position, below this node whose block starts at origin.
    void touchSphere(const OSphere& sphere, const OCell& origin, uint32_t bit) {
        for (int i = 0; i < 8; ++i) {
            const OCell c = origin.childOrigin(i, bit);
            if (!c.within(sphere.size) || !sphere.reaches(c, bit)) continue;
            ONode<T>*& child = children_[i];
            if (bit > 1) {
                if (!child) child = new OInternal<T>();
                static_cast<OInternal<T>*>(child)->touchSphere(sphere, c, bit / 2);
            } else if (!child) {
                OLeaf<T>* leaf = new OLeaf<T>();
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
