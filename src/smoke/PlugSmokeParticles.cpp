/*
 * Makes "SmokeParticles" plugs, calling allocData before returning so each new plug has its list.
 */
#include "smoke/PlugSmokeParticles.h"

const String& PlugSmokeParticles::staticTypeName() {
    static const String name("SmokeParticles");
    return name;
}

Plug* PlugSmokeParticles::create(DataBlock* block) {
    PlugSmokeParticles* plug = new PlugSmokeParticles(block);
    plug->allocData();
    return plug;
}
