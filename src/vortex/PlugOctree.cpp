/*
 * Copies a twist octree into the one a plug holds. The target takes the source's bounds and size,
 * then every source leaf is re-created at the same cell, with its position and value, by walking
 * the internal nodes from the top level down.
 */
#include "vortex/PlugOctree.h"

namespace {

using Node = ONode<TwistLog>;
using Internal = OInternal<TwistLog>;
using Leaf = OLeaf<TwistLog>;

// Re-creates in target every leaf found below source, whose block starts at origin.
void copyLeaves(const Internal& source, TwistOctree& target, const OCell& origin, uint32_t bit) {
    for (int i = 0; i < 8; ++i) {
        const Node* child = source.child(i);
        if (!child) continue;
        const OCell c = origin.childOrigin(i, bit);
        // While bit is above 1 the children are internal nodes whose blocks halve. At 1 they are
        // leaves, each one cell.
        if (bit > 1) {
            copyLeaves(*static_cast<const Internal*>(child), target, c, bit / 2);
            continue;
        }
        const Leaf* from = static_cast<const Leaf*>(child);
        // A cell the target does not insert (null) is skipped, and its leaf is not copied.
        if (Leaf* to = target.insertCell(c)) {
            to->position = from->position;
            to->value = from->value;
        }
    }
}

}  // namespace

const String& PlugOctree::staticTypeName() {
    static const String name("PlugOctree");
    return name;
}

Plug* PlugOctree::create(DataBlock* block) {
    PlugOctree* plug = new PlugOctree(block);
    plug->allocData();
    return plug;
}

void PlugOctree::assign(const void* value) {
    const TwistOctree* source = static_cast<const TwistOctree*>(value);
    TwistOctree* target = octree();
    // A null source or target, or a source that is the target, leaves the target unchanged.
    if (!source || !target || source == target) return;
    target->setGrid(source->bounds(), source->size());
    copyLeaves(source->root(), *target, OCell{0, 0, 0}, OctreeLattice::topLevel(source->size()));
}
