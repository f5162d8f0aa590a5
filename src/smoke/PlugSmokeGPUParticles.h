#pragma once

#include "smoke/ParticleListPlug.h"

// Node-specific plug "SmokeGPUParticles" (type id 78): the list of the particle system that
// samples the field cache itself (the vortex set's "spGPU" input).
class PlugSmokeGPUParticles : public ParticleListPlug {
public:
    static constexpr int id = 78;
    static const String& staticTypeName();  // "SmokeGPUParticles"
    static Plug* create(DataBlock* block);

    explicit PlugSmokeGPUParticles(DataBlock* block) : ParticleListPlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};
