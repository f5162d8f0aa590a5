/*
 * Moves the GPU particle system's particles through the field cache read from its "octree" input.
 * Each particle's twist is blended by CacheInterpolation and handed to ParticleMotion. When
 * "split" is on, the one-step flow Jacobian is passed as well. Particles are processed in chunks
 * through ParticleChunks::run. Every instance shares one static splat texture table.
 */
#include "smoke/NSmokeGPUParticles.h"

#include "smoke/NSmokeGPUGenerator.h"
#include "smoke/ParticleChunks.h"
#include "smoke/ParticleMotion.h"
#include "smoke/PlugSmokeGPUParticles.h"
#include "smoke/SplatTextureTable.h"
#include "vortex/CacheInterpolation.h"

#include <list>

namespace {

// The finite-difference step of the flow's Jacobian, as the vortex set fills the cache for it.
constexpr double Step = 1e-8;
// This is 1/Step, so the difference quotient multiplies instead of dividing; the two constants
// have to change together.
constexpr double InverseStep = 1e8;

}  // namespace

const String& NSmokeGPUParticles::staticTypeName() {
    static const String name("SmokeGPUParticles");
    return name;
}

DagNode* NSmokeGPUParticles::create() { return new NSmokeGPUParticles(); }

SmokeParticleSystem::Defaults NSmokeGPUParticles::defaults() const {
    return Defaults{7.0, 8.0, true, 1.5, PlugSmokeGPUParticles::create, false};
}

SplatTextureTable& NSmokeGPUParticles::splatTextures() {
    static SplatTextureTable table;
    return table;
}

void NSmokeGPUParticles::gatherLooks(LookTable& looks) {
    const SmokeLook fresh = NSmokeGPUGenerator::defaultLook();
    looks.setFallback(fresh);
    DagNode* top = DagNode::root();
    if (!top) return;
    std::list<DagNode*> emitters;
    top->findDescendantsByType(String("SmokeGPUGenerator"), emitters);
    // Keys count up from 0 in the order the search returns the emitters, so key k gets the (k+1)th
    // GPU emitter's look; any other key falls back to the fresh look.
    int key = 0;
    for (DagNode* emitter : emitters) looks.set(key++, SmokeLook::of(emitter, fresh));
}

const TwistOctree* NSmokeGPUParticles::cache() {
    const Plugs* p = plugs();
    if (!p || !p->octree) return nullptr;
    return static_cast<const TwistOctree*>(p->octree->data());
}

TwistLog NSmokeGPUParticles::sampleOctreeTwist(const Pnt3d& p) { return CacheInterpolation::at(cache(), p); }

Mat3d NSmokeGPUParticles::flowJacobian(const Pnt3d& p) {
    const TwistOctree* octree = cache();
    return flowJacobian(octree, p, CacheInterpolation::at(octree, p), clockStep());
}

Mat3d NSmokeGPUParticles::flowJacobian(const TwistOctree* cache, const Pnt3d& p, const TwistLog& atP, double dt) {
    // The base point is moved with the twist already sampled at p, which saves one cache lookup.
    Pnt3d moved = p;
    (atP * dt).apply(moved);
    Mat3d jacobian;
    for (int axis = 0; axis < 3; ++axis) {
        Pnt3d q = p;
        // Each column nudges one coordinate by Step and moves the nudged point by its own cached
        // twist. The column is then the forward difference against the moved p: column 0 is
        // (moved(p + 1e-8 x) - moved(p)) * 1e8.
        q[axis] += Step;
        (CacheInterpolation::at(cache, q) * dt).apply(q);
        for (int r = 0; r < 3; ++r) jacobian(r, axis) = (q[r] - moved[r]) * InverseStep;
    }
    return jacobian;
}

void NSmokeGPUParticles::advect() {
    const Plugs& p = *plugs();
    // The vortex set is not asked; its link only lets the particles move.
    if (!p.vortexSet->inputNode()) return;
    const double dt = clockStep();
    // Only when "split" is on is the Jacobian built, which costs three extra cache lookups per
    // particle.
    const bool deform = p.split->getBool();
    const TwistOctree* octree = cache();
    SmokeParticleList& list = *particles();
    ParticleChunks::run(list.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            SmokeParticle& particle = list[i];
            const TwistLog field = CacheInterpolation::at(octree, particle.position);
            if (deform) {
                const Mat3d flow = flowJacobian(octree, particle.position, field, dt);
                ParticleMotion::advance(particle, field, &flow, true, dt);
            } else {
                ParticleMotion::advance(particle, field, nullptr, true, dt);
            }
        }
    });
}

void NSmokeGPUParticles::recordVelocities() {
    if (!plugs()->vortexSet->inputNode()) return;
    const TwistOctree* octree = cache();
    SmokeParticleList& list = *particles();
    ParticleChunks::run(list.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i)
            ParticleMotion::recordVelocity(list[i], CacheInterpolation::at(octree, list[i].position));
    });
}
