#include "vortex/PlugOctree.h"

namespace {

using Node = ONode<TwistLog>;
using Internal = OInternal<TwistLog>;
using Leaf = OLeaf<TwistLog>;

// Re-creates below target every leaf found below source, both blocks starting at origin.
void copyLeaves(const Internal& source, Internal& target, const OCell& origin, uint32_t bit,
                uint32_t topBit) {
    for (int i = 0; i < 8; ++i) {
        const Node* child = source.child(i);
        if (!child) continue;
        const OCell c = origin.childOrigin(i, bit);
        if (bit > 1) {
            copyLeaves(*static_cast<const Internal*>(child), target, c, bit / 2, topBit);
            continue;
        }
        const Leaf* from = static_cast<const Leaf*>(child);
        if (Leaf* to = target.insert(c, topBit)) {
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

PlugOctree::~PlugOctree() {
    detachForDestruction();
    releaseOwned();
}

void PlugOctree::releaseOwned() {
    if (parent() == nullptr) delete octree();
}

void PlugOctree::freeData() {
    releaseOwned();
    value_ = nullptr;
}

void PlugOctree::allocData() {
    if (parent() == nullptr && value_ == nullptr) value_ = new TwistOctree(15);
}

void PlugOctree::assign(const void* value) {
    const TwistOctree* source = static_cast<const TwistOctree*>(value);
    TwistOctree* target = octree();
    if (!source || !target || source == target) return;
    target->setGrid(source->bounds(), source->size());
    // The root is the target's own (only its accessor is const).
    Internal& root = const_cast<Internal&>(target->root());
    const uint32_t top = OctreeLattice::topLevel(source->size());
    copyLeaves(source->root(), root, OCell{0, 0, 0}, top, top);
}
