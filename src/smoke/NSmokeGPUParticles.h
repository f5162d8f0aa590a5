#pragma once

#include "math/Mat3d.h"
#include "math/TwistLog.h"
#include "smoke/SmokeParticleSystem.h"
#include "vortex/PlugOctree.h"

// The second particle system (":SmokeGPUParticles0"), fed by the GPU emitters. It asks the vortex
// set nothing: it reads the set's field cache through its "octree" input, blends the twist
// between the cache's lattice points itself and differentiates the one-step flow itself, so it
// sees the direct field of the set's sources only (no obstacle, no turbulence). The cache is
// filled around its particles, and around the three points of each particle's Jacobian, through
// the set's "spGPU" input. Every step records the particles' velocities; its particles wear the
// looks of the "SmokeGPUGenerator" nodes in scene order; its shading is never timed.
class NSmokeGPUParticles : public SmokeParticleSystem {
public:
    static constexpr int id = 82;
    static const String& staticTypeName();  // "SmokeGPUParticles"
    static DagNode* create();

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }

    void advect() override;
    void recordVelocities() override;

    // The cached twist at p: zero where a corner leaf is missing (p lies outside the region the
    // cache was filled for) and while the node has no cache.
    TwistLog sampleOctreeTwist(const Pnt3d& p);
    // The Jacobian of the one-step flow map x -> exp(dt twist(x)) x at p, by forward differences
    // of step 1e-8 through the cached twist.
    Mat3d flowJacobian(const Pnt3d& p);

protected:
    Defaults defaults() const override;
    bool timesShading() const override { return false; }
    SplatTextureTable& splatTextures() override;
    // A particle's look is that of the GPU emitter at the place of its key in scene order; a key
    // beyond them, as with no GPU emitter at all, wears a new GPU emitter's look.
    void gatherLooks(LookTable& looks) override;
    bool blendsAlphaSeparately() const override { return false; }

private:
    // The octree of "octree", brought up to date; null while there is none.
    const TwistOctree* cache();
    // The Jacobian at p whose own twist, atP, is known already.
    static Mat3d flowJacobian(const TwistOctree* cache, const Pnt3d& p, const TwistLog& atP, double dt);
};
