#include "sources/PlugOctreeNoise.h"

const String& PlugOctreeNoise::staticTypeName() {
    static const String name("PlugOctreeNoise");
    return name;
}

Plug* PlugOctreeNoise::create(DataBlock* block) {
    PlugOctreeNoise* plug = new PlugOctreeNoise(block);
    plug->allocData();
    return plug;
}

PlugOctreeNoise::~PlugOctreeNoise() {
    detachForDestruction();
    releaseOwned();
}

void PlugOctreeNoise::releaseOwned() {
    if (parent() == nullptr) delete static_cast<Index*>(value_);
}

void PlugOctreeNoise::freeData() {
    releaseOwned();
    value_ = nullptr;
}

void PlugOctreeNoise::allocData() {
    if (parent() != nullptr || value_ != nullptr) return;
    value_ = new Index(15);
}
