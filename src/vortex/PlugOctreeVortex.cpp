#include "vortex/PlugOctreeVortex.h"

const String& PlugOctreeVortex::staticTypeName() {
    static const String name("PlugOctreeVortex");
    return name;
}

Plug* PlugOctreeVortex::create(DataBlock* block) {
    PlugOctreeVortex* plug = new PlugOctreeVortex(block);
    plug->allocData();
    return plug;
}

PlugOctreeVortex::~PlugOctreeVortex() {
    detachForDestruction();
    releaseOwned();
}

void PlugOctreeVortex::releaseOwned() {
    if (parent() == nullptr) delete static_cast<VortexIndex*>(value_);
}

void PlugOctreeVortex::freeData() {
    releaseOwned();
    value_ = nullptr;
}

void PlugOctreeVortex::allocData() {
    if (parent() == nullptr && value_ == nullptr) value_ = new VortexIndex(15);
}

void PlugOctreeVortex::assign(const void* value) {
    const VortexIndex* source = static_cast<const VortexIndex*>(value);
    VortexIndex* target = static_cast<VortexIndex*>(value_);
    if (source == nullptr || target == nullptr || source == target) return;
    target->setGrid(source->bounds(), source->size());
}
