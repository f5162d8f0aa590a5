/*
 * Gives the index plug its type name and a factory that allocates the plug's storage at creation.
 */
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
