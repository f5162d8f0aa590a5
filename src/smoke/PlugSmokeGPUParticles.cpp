/*
 * Makes "SmokeGPUParticles" plugs, calling allocData before returning so each new plug has its
 * list.
 */
#include "smoke/PlugSmokeGPUParticles.h"

const String& PlugSmokeGPUParticles::staticTypeName() {
    static const String name("SmokeGPUParticles");
    return name;
}

Plug* PlugSmokeGPUParticles::create(DataBlock* block) {
    PlugSmokeGPUParticles* plug = new PlugSmokeGPUParticles(block);
    plug->allocData();
    return plug;
}
