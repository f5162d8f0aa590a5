#pragma once

#include "smoke/ParticleListPlug.h"

// Node-specific plug "SmokeParticles" (type id 64): the list of NSmokeParticles, shared with
// the vortex set's "sp" input.
class PlugSmokeParticles : public ParticleListPlug {
public:
    static constexpr int id = 64;
    static const String& staticTypeName();  // "SmokeParticles"
    static Plug* create(DataBlock* block);

    explicit PlugSmokeParticles(DataBlock* block) : ParticleListPlug(block) {}

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};
