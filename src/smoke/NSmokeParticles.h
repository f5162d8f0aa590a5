#pragma once

#include "smoke/SmokeParticleSystem.h"
#include "vortex/FrozenSetField.h"

#include <vector>

// The particle system of the default scene (":SmokeParticles0"): it asks the vortex set for the
// noisy field and its Jacobian particle by particle, so it sees the obstacle's blocking and the
// turbulence too: through the set's frozen queries, on every thread, or where a source cannot be
// frozen through its plugs ("pnoisy" -> "rlogNoisy", "jacNoisy"), with the same bits. Its
// particles wear the looks of the "SmokeGenerator" nodes that emitted them; a final render times
// its shading pass.
class NSmokeParticles : public SmokeParticleSystem {
public:
    static constexpr int id = 49;
    static const String& staticTypeName();  // "SmokeParticles"
    static DagNode* create();

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

    void advect() override;
    void recordVelocities() override;

protected:
    Defaults defaults() const override;
    bool timesShading() const override { return true; }
    SplatTextureTable& splatTextures() override;
    void gatherLooks(LookTable& looks) override;
    bool blendsAlphaSeparately() const override { return true; }

private:
    // The set's frozen queries, with scratch for every thread; null where they cannot be had.
    const FrozenSetField* frozenField(DagNode* set);

    std::vector<FrozenSetField::Scratch> scratch_;
};
