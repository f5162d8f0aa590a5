/*
 * Moves the default scene's particles through the vortex set wired to the vortexSet plug. advect
 * and recordVelocities take the set's frozen field when frozenField can get one and share the list
 * over ParticleChunks, each worker using its own entry of scratch_. Otherwise they write each
 * particle's position into the set's "pnoisy" plug and read the answers back, one particle at a
 * time on this thread. frozenField must run before any chunked pass, since it is what sizes
 * scratch_. Looks come from every "SmokeGenerator" node under the root, keyed by that node's
 * index.
 */
#include "smoke/NSmokeParticles.h"

#include "graph/PlugMat3d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugTwistLog.h"
#include "smoke/ParticleChunks.h"
#include "smoke/ParticleMotion.h"
#include "smoke/PlugSmokeParticles.h"
#include "smoke/SplatTextureTable.h"
#include "smoke/TypedPlug.h"
#include "vortex/NVortexSet.h"

#include <list>

const String& NSmokeParticles::staticTypeName() {
    static const String name("SmokeParticles");
    return name;
}

DagNode* NSmokeParticles::create() { return new NSmokeParticles(); }

SmokeParticleSystem::Defaults NSmokeParticles::defaults() const {
    // The list plug is made by PlugSmokeParticles::create, so this node's list has the plug type
    // "SmokeParticles".
    return Defaults{4.0, 5.0, false, 0.5, PlugSmokeParticles::create, true};
}

// One table for the whole process, built on first use and shared by every node of this type.
SplatTextureTable& NSmokeParticles::splatTextures() {
    static SplatTextureTable table;
    return table;
}

void NSmokeParticles::gatherLooks(LookTable& looks) {
    DagNode* top = DagNode::root();
    // Without a root the table is left as it was.
    if (!top) return;
    std::list<DagNode*> emitters;
    top->findDescendantsByType(String("SmokeGenerator"), emitters);
    for (DagNode* emitter : emitters) looks.set(emitter->index(), SmokeLook::of(emitter));
}

void NSmokeParticles::advect() {
    const Plugs& p = *plugs();
    DagNode* set = p.vortexSet->inputNode();
    // These plug lookups run even when the frozen path is taken, so a set lacking any of them
    // stops both paths.
    Plug* point = typedPlug(set, "pnoisy", PlugPnt3d::id);
    Plug* twist = typedPlug(set, "rlogNoisy", PlugTwistLog::id);
    Plug* jacobian = typedPlug(set, "jacNoisy", PlugMat3d::id);
    // Without a field to ask the particles stay where they are.
    if (!point || !twist || !jacobian) return;
    // The step is read once, so every particle of the pass moves by the same dt.
    const double dt = clockStep();
    // Without split no Jacobian is asked for and advance leaves each shape as it was.
    const bool deform = p.split->getBool();
    // Velocities are recorded during the move only for shaded smoke, as in recordVelocities.
    const bool recordVelocity = p.shaded->getBool();
    SmokeParticleList& list = *particles();
    if (const FrozenSetField* field = frozenField(set)) {
        // Each chunk writes only the particles in [begin, end) and uses only its worker's scratch
        // entry.
        ParticleChunks::run(list.size(), [&](std::size_t begin, std::size_t end, int worker) {
            FrozenSetField::Scratch& scratch = scratch_[std::size_t(worker)];
            for (std::size_t i = begin; i < end; ++i) {
                SmokeParticle& particle = list[i];
                // The twist and the Jacobian are both taken at the position before the move.
                const TwistLog value = field->noisy(particle.position, scratch);
                if (deform) {
                    const Mat3d flow = field->jacobian(FrozenSetField::Field::Noisy, particle.position, value, scratch);
                    ParticleMotion::advance(particle, value, &flow, recordVelocity, dt);
                } else {
                    ParticleMotion::advance(particle, value, nullptr, recordVelocity, dt);
                }
            }
        });
        return;
    }
    // The field has moved since the last frame: a particle at the point asked last must not get
    // the old answer.
    point->setDirty();
    // Each setPnt3d makes the following reads answer for that particle's position; the Jacobian is
    // pulled only when deform asks for it.
    for (SmokeParticle& particle : list) {
        point->setPnt3d(particle.position);
        const TwistLog field = twist->getTwistLog();
        if (deform) {
            const Mat3d flow = jacobian->getMat3d();
            ParticleMotion::advance(particle, field, &flow, recordVelocity, dt);
        } else {
            ParticleMotion::advance(particle, field, nullptr, recordVelocity, dt);
        }
    }
}

// Only shaded smoke has its velocities recorded, and only shaded smoke is tinted by them.
void NSmokeParticles::recordVelocities() {
    const Plugs& p = *plugs();
    // Unshaded smoke returns before any plug is looked up.
    if (!p.shaded->getBool()) return;
    DagNode* set = p.vortexSet->inputNode();
    Plug* point = typedPlug(set, "pnoisy", PlugPnt3d::id);
    Plug* twist = typedPlug(set, "rlogNoisy", PlugTwistLog::id);
    // Unlike advect, no Jacobian plug is needed here.
    if (!point || !twist) return;
    SmokeParticleList& list = *particles();
    if (const FrozenSetField* field = frozenField(set)) {
        ParticleChunks::run(list.size(), [&](std::size_t begin, std::size_t end, int worker) {
            FrozenSetField::Scratch& scratch = scratch_[std::size_t(worker)];
            for (std::size_t i = begin; i < end; ++i)
                ParticleMotion::recordVelocity(list[i], field->noisy(list[i].position, scratch));
        });
        return;
    }
    // Dirtied for the same reason as in advect.
    point->setDirty();
    for (SmokeParticle& particle : list) {
        point->setPnt3d(particle.position);
        ParticleMotion::recordVelocity(particle, twist->getTwistLog());
    }
}

const FrozenSetField* NSmokeParticles::frozenField(DagNode* set) {
    // Only an NVortexSet gives frozen queries; any other node, or null, falls back to the plugs.
    auto* vortexSet = dynamic_cast<NVortexSet*>(set);
    const FrozenSetField* field = vortexSet ? vortexSet->freezeField() : nullptr;
    // scratch_ only grows, so every worker index up to threads() - 1 has an entry.
    if (field && scratch_.size() < std::size_t(ParticleChunks::threads())) scratch_.resize(std::size_t(ParticleChunks::threads()));
    return field;
}
