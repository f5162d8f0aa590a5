/*
 * Gives the vortex index plug its registered name, a factory that allocates the plug's storage,
 * and a copy that passes on only the source's lattice bounds and size.
 */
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

void PlugOctreeVortex::assign(const void* value) {
    const VortexIndex* source = static_cast<const VortexIndex*>(value);
    VortexIndex* target = static_cast<VortexIndex*>(value_);
    // A null on either side, or a copy onto itself, changes nothing.
    if (source == nullptr || target == nullptr || source == target) return;
    target->setGrid(source->bounds(), source->size());
}
