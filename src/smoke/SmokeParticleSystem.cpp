/*
 * Runs a smoke particle system as a graph node: init builds its plugs and dependencies, and
 * compute answers the frame step on "update", drawing on "renderOut", the bounding box and the
 * particle count. A step ages and culls the particles, clears them when the animation starts
 * afresh, calls advect, and splits and shades when asked, then signals "update". The list in "sp"
 * is shared: emitters append to it, and this node moves, reorders and compacts it in place. Saving
 * copies masses, keys and velocities into array plugs; reading puts them back and marks the look
 * to be restored at the next draw.
 */
#include "smoke/SmokeParticleSystem.h"

#include "graph/DataBlock.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugDoubleArray.h"
#include "graph/PlugInt.h"
#include "graph/PlugIntArray.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugSignal.h"
#include "graph/PlugVec3d.h"
#include "graph/PlugVec3dArray.h"
#include "math/BBox3d.h"
#include "math/Random.h"
#include "scene/AnimationStep.h"
#include "scene/GlyphDrawing.h"
#include "scene/MeshData.h"
#include "scene/PlugBounds.h"
#include "scene/PlugMesh.h"
#include "smoke/ParticleChunks.h"
#include "smoke/ParticleOrder.h"
#include "smoke/ParticleSplitting.h"
#include "smoke/SelfShadowing.h"
#include "smoke/SmokeEmission.h"
#include "smoke/SmokeLimits.h"
#include "smoke/SplatBatch.h"
#include "smoke/SplatImages.h"
#include "smoke/SplatTextureTable.h"
#include "smoke/Scratch.h"
#include "smoke/TypedPlug.h"
#include "vortex/PlugOctree.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <list>
#include <vector>

namespace {

// The plug passes to the block only when addPlug accepts it; otherwise it is deleted here.
void addOwnPlug(DataBlock* block, Plug::Creator creator, const char* name, bool editable) {
    Plug* plug = creator(block);
    if (!block->addPlug(plug, name, editable, true)) delete plug;
}

// Links of the default wiring between plugs that may be missing (nodes deleted by hand, or
// made without a parent): only the links that can be made are made.
void connectIfPresent(DagNode* src, const char* srcPlug, DagNode* dst, const char* dstPlug) {
    if (src && dst && src->plug(srcPlug) && dst->plug(dstPlug)) DagNode::connect(src, srcPlug, dst, dstPlug);
}

// The first node of the type among the root's descendants, in the order findDescendantsByType
// lists them; null without a root or a match.
DagNode* firstOfType(const String& typeName) {
    DagNode* top = DagNode::root();
    if (!top) return nullptr;
    std::list<DagNode*> found;
    top->findDescendantsByType(typeName, found);
    return found.empty() ? nullptr : found.front();
}

// The obstacle's mesh and the inverse of its frame, when the scene has a usable obstacle.
struct ObstacleMesh {
    const MeshData* mesh = nullptr;
    Mat4d toMesh;

    // The mesh stays null unless the first Obstacle node has both a mesh plug and an imatParent
    // plug of the expected types; contains may be called only when it is set.
    static ObstacleMesh find() {
        ObstacleMesh obstacle;
        // Looked for at every step: the name is made once.
        static const String type("Obstacle");
        DagNode* node = firstOfType(type);
        Plug* mesh = typedPlug(node, "mesh", PlugMesh::id);
        Plug* inverse = typedPlug(node, "imatParent", PlugMat4d::id);
        if (!mesh || !inverse) return obstacle;
        // Takes scene points into the mesh's own frame, where isInside is asked.
        obstacle.toMesh = inverse->getMat4d();
        obstacle.mesh = static_cast<const MeshData*>(mesh->data());
        return obstacle;
    }

    bool contains(const Pnt3d& p) const {
        Pnt3d local = p;
        toMesh.apply(local);
        return mesh->isInside(local.x, local.y, local.z);
    }
};

}  // namespace

void SmokeParticleSystem::init() {
    // A node repaired by running its initialisation again looks its plugs up afresh.
    plugsLooked_ = false;
    // Class defaults for ttl, ttd, transparency and split, for the creator of the list plug, and
    // for whether a particle count is kept.
    const Defaults d = defaults();
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    // Adds the fPrev plug that resetOnRewind compares with f.
    AnimationStep::addPreviousFrame(block);
    block->addSignal("update", false, true);
    block->addSignal("vortexSet", false, true);
    block->addPnt3d(Pnt3d(0.0, 0.0, 0.0), "eye", false, true);
    block->addVec3d(Vec3d(0.0, 0.0, -1.0), "light", true, true);
    block->addDouble(0.5, 0.0, DoubleBound, "ttb", true, true);
    block->addDouble(d.ttl, 0.0, DoubleBound, "ttl", true, true);
    block->addDouble(d.ttd, 0.0, DoubleBound, "ttd", true, true);
    block->addDouble(2.0, 0.0, DoubleBound, "maxStretch", true, true);
    block->addDouble(0.05, 0.0, DoubleBound, "minDensity", true, true);
    block->addDouble(0.0001, 0.0, DoubleBound, "minMass", true, true);
    block->addBool(true, "renderEllipse", true, true);
    block->addBool(d.split, "split", true, true);
    block->addBool(false, "shaded", true, true);
    block->addDouble(0.1, 0.0, DoubleBound, "size", true, true);
    block->addDouble(d.transparency, 0.0, DoubleBound, "transparency", true, true);
    addOwnPlug(block, PlugOctree::create, "octree", false);
    block->addDouble(2.5, 0.0, DoubleBound, "rescaleTex", true, true);
    // Chooses the splat texture, 0 to 5; render clamps it again against the textures that exist.
    block->addInt(0, 0, 5, "dat", true, true);
    addOwnPlug(block, d.listCreator, "sp", false);
    addOwnPlug(block, PlugBBox3d::create, "bbox", false);
    // Only counting classes get nbParticles; plugs() looks for it anyway, and compute matches it
    // by pointer, so a null one never matches a plug.
    if (d.countsParticles) block->addInt(0, 0, IntBound, "nbParticles", true, true);
    block->addDoubleArray(0, 0.0, "spMass", false, true);
    block->addIntArray(0, 0, "spKey", false, true);
    block->addVec3dArray(0, Vec3d(0.0, 0.0, 0.0), "spVelocity", false, true);

    block->affects("renderIn", "renderOut");
    block->affects("renderEllipse", "renderOut");
    block->affects("f", "update");
    if (d.countsParticles) block->affects("update", "nbParticles");
    block->affects("f", "bbox");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("sp", "bbox");
    if (d.countsParticles) block->readsWithoutDirtying("sp", "nbParticles");
    block->readsWithoutDirtying({"dat", "eye", "rescaleTex", "shaded", "sp", "ttb", "ttd", "ttl"},
                                "renderOut");
    block->readsWithoutDirtying({"fPrev", "light", "maxStretch", "minDensity", "minMass", "octree",
                                 "renderIn", "shaded", "size", "sp", "split", "transparency", "ttb", "ttd",
                                 "ttl"},
                                "update");
    // The step writes fPrev itself, and this declares that write.
    block->computeWrites("update", {"fPrev"});
    // Filled from the list when the scene is saved (beforeWriting).
    block->writtenBy(Plug::Writer::Save, {"spMass", "spKey", "spVelocity"});
    // The particles: the emitters' steps add to the list, and the system's own step moves, ages
    // and splits them in place.
    block->writtenBy(Plug::Writer::OtherSteps, {"sp"});
    connectDefaults();
}

void SmokeParticleSystem::connectDefaults() {
    DagNode* clock = DagNode::findNodeByPath(":Clock0");
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    connectIfPresent(clock, "f", this, "f");
    connectIfPresent(parent(), "renderIn", this, "renderIn");
    connectIfPresent(set, "signal", this, "vortexSet");
    connectIfPresent(set, "octree", this, "octree");
}

const SmokeParticleSystem::Plugs* SmokeParticleSystem::plugs() {
    // The lookup is done once; later calls give the same answer until init clears plugsLooked_.
    if (plugsLooked_) return plugsUsable_ ? &plugs_ : nullptr;
    plugsLooked_ = true;
    Plugs& p = plugs_;
    p.renderIn = typedPlug(this, "renderIn", PlugInt::id);
    p.renderOut = typedPlug(this, "renderOut", PlugSignal::id);
    p.f = typedPlug(this, "f", PlugInt::id);
    p.fPrev = typedPlug(this, "fPrev", PlugInt::id);
    p.update = typedPlug(this, "update", PlugSignal::id);
    p.vortexSet = typedPlug(this, "vortexSet", PlugSignal::id);
    p.eye = typedPlug(this, "eye", PlugPnt3d::id);
    p.light = typedPlug(this, "light", PlugVec3d::id);
    p.ttb = typedPlug(this, "ttb", PlugDouble::id);
    p.ttl = typedPlug(this, "ttl", PlugDouble::id);
    p.ttd = typedPlug(this, "ttd", PlugDouble::id);
    p.maxStretch = typedPlug(this, "maxStretch", PlugDouble::id);
    p.minDensity = typedPlug(this, "minDensity", PlugDouble::id);
    p.minMass = typedPlug(this, "minMass", PlugDouble::id);
    p.renderEllipse = typedPlug(this, "renderEllipse", PlugBool::id);
    p.split = typedPlug(this, "split", PlugBool::id);
    p.shaded = typedPlug(this, "shaded", PlugBool::id);
    p.size = typedPlug(this, "size", PlugDouble::id);
    p.transparency = typedPlug(this, "transparency", PlugDouble::id);
    p.rescaleTex = typedPlug(this, "rescaleTex", PlugDouble::id);
    p.dat = typedPlug(this, "dat", PlugInt::id);
    p.bbox = typedPlug(this, "bbox", PlugBBox3d::id);
    // nbParticles is left out of the usability test, since classes that do not count lack it.
    p.nbParticles = typedPlug(this, "nbParticles", PlugInt::id);
    p.octree = typedPlug(this, "octree", PlugOctree::id);
    // The node is usable only with an sp list plug that holds a list; otherwise compute does
    // nothing.
    p.sp = ParticleListPlug::cast(plug("sp"));
    plugsUsable_ = p.renderIn && p.renderOut && p.f && p.fPrev && p.update && p.vortexSet && p.eye && p.light &&
                   p.ttb && p.ttl && p.ttd && p.maxStretch && p.minDensity && p.minMass && p.renderEllipse &&
                   p.split && p.shaded && p.size && p.transparency && p.rescaleTex && p.dat && p.bbox && p.sp &&
                   p.sp->list();
    return plugsUsable_ ? &plugs_ : nullptr;
}

// Brings the list up to date through its plug before handing it out; null while the plugs are
// unusable.
SmokeParticleList* SmokeParticleSystem::particles() {
    const Plugs* p = plugs();
    if (!p) return nullptr;
    p->sp->update();
    return p->sp->list();
}

double SmokeParticleSystem::clockStep() {
    // 0 without a clock, or when the clock's dt is not a double plug.
    Plug* dt = typedPlug(DagNode::findNodeByPath(":Clock0"), "dt", PlugDouble::id);
    return dt ? finiteOr(dt->getDouble(), 0.0) : 0.0;
}

void SmokeParticleSystem::compute(Plug* plug) {
    const Plugs* p = plugs();
    // Nothing is computed while a needed plug or the list is missing.
    if (!p || !particles()) return;
    if (plug == p->update)
        step();
    else if (plug == p->renderOut)
        render();
    else if (plug == p->bbox)
        computeBBox();
    else if (plug == p->nbParticles)
        plug->setInt(static_cast<int>(particles()->size()));
}

// ---- frame step ------------------------------------------------------------------------------

void SmokeParticleSystem::step() {
    const Plugs& p = *plugs();
    // A step before the first draw clears the flag, so restoreLook never runs on particles that
    // have already moved since the file was read.
    lookToRestore_ = false;
    p.f->getInt();
    // Ageing comes before the rewind test, so on a fresh start the list just aged is then cleared;
    // advect runs on what remains.
    ageAndCull();
    resetOnRewind();
    advect();
    if (p.split->getBool()) splitStretched();
    if (p.shaded->getBool()) {
        // The time is measured only when timesShading holds and renderIn is 2, and it is stored
        // only where the root has a double "shadingTime" plug; otherwise shade runs untimed.
        if (timesShading() && p.renderIn->getInt() == 2) {
            const std::clock_t start = std::clock();
            shade();
            // Processor time, not wall time: 50000 ticks at a CLOCKS_PER_SEC of 1000000 give 0.05
            // s.
            const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
            if (Plug* time = typedPlug(DagNode::root(), "shadingTime", PlugDouble::id)) time->setDouble(seconds);
        } else {
            shade();
        }
    }
    // Signalled last, after fPrev was written in resetOnRewind and the list was changed.
    p.update->setSignal();
}

// Every particle ages and is judged on every thread; the survivors then close up in list order.
void SmokeParticleSystem::ageAndCull() {
    const Plugs& p = *plugs();
    SmokeParticleList& list = *particles();
    const double ttl = p.ttl->getDouble();
    const double ttd = p.ttd->getDouble();
    const double dt = clockStep();
    const double minDensity = p.minDensity->getDouble();
    const double minMass = p.minMass->getDouble();
    const ObstacleMesh obstacle = ObstacleMesh::find();
    // One flag per particle, indexed like the list, so each chunk writes only its own range.
    resizeScratch(survives_, list.size());
    ParticleChunks::run(list.size(), [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t i = begin; i < end; ++i) {
            SmokeParticle& particle = list[i];
            // Every particle ages by the clock's step, including those an emitter started below 0.
            particle.age += dt;
            // An age beyond the range of doubles is older than any time to die.
            survives_[i] = !(particle.age > ttd || !std::isfinite(particle.age)) &&
                           !(obstacle.mesh && obstacle.contains(particle.position));
            // A young survivor that is too thin or too light jumps to ttl so it starts fading at
            // once: with ttl 3 and ttd 4, a particle of age 1 whose density 0.01 is below
            // minDensity 0.05 gets age 3 and is culled once its age passes 4. Skipped for a ttl
            // that is not finite, which would otherwise become the age.
            if (survives_[i] && particle.age < ttl && std::isfinite(ttl) &&
                (particle.density() <= minDensity || particle.mass <= minMass))
                particle.age = ttl;
        }
    });
    // Stable compaction: survivors keep their order, so flags 1, 0, 1 move list[2] to list[1] and
    // leave two particles.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!survives_[i]) continue;
        if (kept != i) list[kept] = list[i];
        ++kept;
    }
    list.resize(kept);
}

// Clears the list and reseeds the random generator with 1 when startsAfresh judges f against fPrev
// a fresh start; fPrev is written on every step, so the test always compares with the previous
// step's frame.
void SmokeParticleSystem::resetOnRewind() {
    const Plugs& p = *plugs();
    const int f = p.f->getInt();
    // So that every run from the start of a shot repeats the same smoke.
    if (AnimationStep::startsAfresh(f, p.fPrev->getInt())) {
        Random::srand(1);
        particles()->clear();
    }
    p.fPrev->setInt(f);
}

void SmokeParticleSystem::splitStretched() {
    const Plugs& p = *plugs();
    // The stretch threshold comes from maxStretch and size; splitting never grows the list beyond
    // MaxParticles.
    const double threshold = ParticleSplitting::threshold(p.maxStretch->getDouble(), p.size->getDouble());
    ParticleSplitting::splitStretched(*particles(), threshold, p.minDensity->getDouble(), SmokeLimits::MaxParticles);
}

void SmokeParticleSystem::shade() {
    const Plugs& p = *plugs();
    SelfShadowing::Inputs inputs;
    inputs.ttb = p.ttb->getDouble();
    inputs.ttl = p.ttl->getDouble();
    inputs.ttd = p.ttd->getDouble();
    inputs.transparency = p.transparency->getDouble();
    inputs.light = p.light->getVec3d();
    // The list shaded is that of the class's first node in the scene, which is this node in
    // the default scene.
    SmokeParticleList* list = particles();
    // The first node's list is used only when its sp has this node's list plug type and holds a
    // list; otherwise this node's own list is shaded.
    if (ParticleListPlug* first = ParticleListPlug::cast(typedPlug(firstOfType(typeName()), "sp", p.sp->typeId()))) {
        first->update();
        if (first->list()) list = first->list();
    }
    SelfShadowing::shade(*list, inputs);
}

void SmokeParticleSystem::computeBBox() {
    const Plugs& p = *plugs();
    const SmokeParticleList& list = *particles();
    // Read as step does, though the value is not used.
    p.f->getInt();
    BBox3d box;
    // Seeded with the first position, so an empty list stores a default box; each position is then
    // united as a point box.
    if (!list.empty()) box = BBox3d(list.front().position, list.front().position);
    for (const SmokeParticle& particle : list) box.unite(BBox3d(particle.position, particle.position));
    p.bbox->setData(&box);
}

// ---- scene files -----------------------------------------------------------------------------

void SmokeParticleSystem::beforeWriting() {
    // Arrays are filled only when spMass, spKey and the list all exist; velocities are written
    // only where their plug exists, and their vector stays empty otherwise.
    Plug* masses = typedPlug(this, "spMass", PlugDoubleArray::id);
    Plug* keys = typedPlug(this, "spKey", PlugIntArray::id);
    Plug* velocities = typedPlug(this, "spVelocity", PlugVec3dArray::id);
    const SmokeParticleList* list = particles();
    if (!masses || !keys || !list) return;
    std::vector<double> mass(list->size());
    std::vector<int> key(list->size());
    std::vector<Vec3d> velocity(velocities ? list->size() : 0);
    for (std::size_t i = 0; i < list->size(); ++i) {
        mass[i] = (*list)[i].mass;
        key[i] = (*list)[i].generatorKey;
        if (velocities) velocity[i] = (*list)[i].velocity;
    }
    masses->setDoubleArray(mass);
    keys->setIntArray(key);
    if (velocities) velocities->setVec3dArray(velocity);
}

void SmokeParticleSystem::warnUnusedRecords(const std::string& held, std::size_t particles, const char* outcome) {
    // For example: "Warning: <path> holds 3 masses and 3 emitter keys for 5 particles; those it
    // does not match are taken as new smoke."
    std::cerr << "Warning: " << path() << " holds " << held << " for " << particles << " particles; " << outcome
              << std::endl;
}

// The velocities the file kept, when it kept one finite velocity for every particle. A file that
// kept none (from before velocities were kept) is read without a word.
bool SmokeParticleSystem::restoreVelocities(Plug* velocities, SmokeParticleList& list) {
    // True only when every particle got a velocity; false leaves the velocities the list already
    // had.
    if (!velocities || list.empty()) return false;
    const std::vector<Vec3d>& velocity = velocities->getVec3dArray();
    if (velocity.empty()) return false;
    const bool finite = std::all_of(velocity.begin(), velocity.end(),
                                    [](const Vec3d& v) { return SmokeParticle::isFinite(v); });
    // A count that differs or any entry that is not finite rejects the whole array, with a
    // warning; 4 velocities for 5 particles are all ignored.
    if (velocity.size() != list.size() || !finite) {
        warnUnusedRecords(std::to_string(velocity.size()) + (finite ? " velocities" : " velocities, not all finite,"),
                          list.size(), "their speeds are worked out again from the field.");
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) list[i].velocity = velocity[i];
    return true;
}

void SmokeParticleSystem::afterReading() {
    SmokeParticleList* list = particles();
    if (!list) return;
    Plug* masses = typedPlug(this, "spMass", PlugDoubleArray::id);
    Plug* keys = typedPlug(this, "spKey", PlugIntArray::id);
    const std::vector<double> noMasses;
    const std::vector<int> noKeys;
    const std::vector<double>& mass = masses ? masses->getDoubleArray() : noMasses;
    const std::vector<int>& key = keys ? keys->getIntArray() : noKeys;
    // An array matches only when its length equals the list's; an array that does not match is
    // ignored whole.
    const bool massesKept = mass.size() == list->size();
    const bool keysKept = key.size() == list->size();
    // Warns only for a non-empty list and an array that holds entries of the wrong count; absent
    // or empty arrays pass in silence.
    if (!list->empty() && ((!massesKept && !mass.empty()) || (!keysKept && !key.empty())))
        warnUnusedRecords(std::to_string(mass.size()) + " masses and " + std::to_string(key.size()) + " emitter keys",
                          list->size(), "those it does not match are taken as new smoke.");

    // A newborn particle of diameter "size" on each axis and the default mass gives the birth
    // density; particles without a kept mass get that density times their own volume.
    SmokeParticle born;
    const double size = plugs()->size->getDouble();
    born.shape = Mat3d(size * size, 0.0, 0.0, 0.0, size * size, 0.0, 0.0, 0.0, size * size);
    born.mass = SmokeEmission::DefaultMass;
    const double birthDensity = born.density();
    for (std::size_t i = 0; i < list->size(); ++i) {
        SmokeParticle& particle = (*list)[i];
        if (massesKept && std::isfinite(mass[i])) {
            particle.mass = mass[i];
        } else {
            // Size 0.1 gives shape entries of 0.01 and a volume of pi/6 * sqrt(1e-6), about
            // 5.24e-4; a particle twice as wide has 8 times that volume, and so 8 times the mass.
            const double m = birthDensity * particle.volume();
            // A size so small that the birth volume is at most 1e-8 gives a density of 0, and so a
            // product of 0, which falls back to DefaultMass.
            particle.mass = std::isfinite(m) && m > 0.0 ? m : SmokeEmission::DefaultMass;
        }
        // Keys are applied only when their count matches; otherwise each particle keeps the key it
        // already had.
        if (keysKept) particle.generatorKey = key[i];
    }
    // What the file held is in the list now; the next write stores it afresh.
    Plug* velocities = typedPlug(this, "spVelocity", PlugVec3dArray::id);
    velocitiesRestored_ = restoreVelocities(velocities, *list);
    // Emptied after use so they are not applied twice; beforeWriting refills them when the scene
    // is saved.
    if (masses) masses->setDoubleArray(noMasses);
    if (keys) keys->setIntArray(noKeys);
    if (velocities) velocities->setVec3dArray({});
    // The look is restored at the first render only when there is something to draw.
    lookToRestore_ = !list->empty();
}

// Worked out when first drawn rather than while the file is read: the field the velocities come
// from is complete only once every node is read. The field where a particle stands now is not
// the one it moved through, so velocities the file kept come first.
void SmokeParticleSystem::restoreLook() {
    lookToRestore_ = false;
    // Velocities are worked out from the field only when the file gave no usable ones.
    if (!velocitiesRestored_) recordVelocities();
    if (plugs()->shaded->getBool()) shade();
}

// ---- drawing ---------------------------------------------------------------------------------

void SmokeParticleSystem::render() {
    const Plugs& p = *plugs();
    if (lookToRestore_) restoreLook();
    const std::vector<unsigned>& textures = splatTextures().current();
    // When shaded, the list is sorted by eye distance before drawing, and that order stays in the
    // list for later passes.
    if (p.shaded->getBool()) sortByEyeDistance();
    const int mode = p.renderIn->getInt();
    // Set before the pick-mode return, so renderOut counts as computed in every mode.
    p.renderOut->setSignal();
    // Particles are not pickable.
    if (mode == 1) return;
    SmokeParticleList& list = *particles();
    const double ttb = p.ttb->getDouble(), ttl = p.ttl->getDouble(), ttd = p.ttd->getDouble();
    // Without renderEllipse, each particle is drawn as a sphere mapped by its shape, and no splats
    // are built.
    if (!p.renderEllipse->getBool()) {
        for (const SmokeParticle& particle : list) drawEllipsoid(particle, ttb, ttl, ttd);
        return;
    }
    // Only six textures exist: a "dat" beyond them draws the nearest one.
    const int texture = std::clamp(p.dat->getInt(), 0, SplatImages::Count - 1);
    SplatBuilder::Settings settings;
    settings.eye = eye(p);
    settings.ttb = ttb;
    settings.ttl = ttl;
    settings.ttd = ttd;
    settings.rescaleTex = p.rescaleTex->getDouble();
    // The fragments beyond the texels that have some alpha add nothing to the blend; the
    // driver's time goes with the fragments drawn.
    settings.region = SplatImages::footprint(texture);
    LookTable looks;
    gatherLooks(looks);
    // splatsDrawn_ adds up the visible splats over renders and is not reset here.
    splats_.fill(list, settings, looks).print();
    splats_.draw(textures[texture], blendsAlphaSeparately());
    splatsDrawn_ += splats_.visibleSplats();
}

void SmokeParticleSystem::sortByEyeDistance() {
    const Plugs& p = *plugs();
    SmokeParticleList& list = *particles();
    const Pnt3d from = eye(p);
    // An eye that is not finite leaves keys and order untouched, since distances from it would not
    // be numbers.
    if (!SmokeParticle::isFinite(from)) return;
    // The squared distance gives the same order without a square root: an offset of (3, 4, 0)
    // gives 25.
    for (SmokeParticle& particle : list) particle.sortKey = (particle.position - from).length2();
    ParticleOrder::sortByKey(list, true);
}

bool SmokeParticleSystem::ellipsoidFrame(const Mat3d& shape, Mat4d& frame) {
    Vec3d values;
    Vec3d vectors[3];
    // eigen returns how many eigenpairs it found; fewer than three is reported, and the particle
    // is not drawn.
    if (shape.eigen(values, vectors) < 3) {
        std::cerr << "Error: singular ellipsoid." << std::endl;
        return false;
    }
    Vec3d axes[3];
    // Each axis is the unit eigenvector times sqrt(3 |lambda|): a shape with eigenvalues 0.01
    // gives axes of length sqrt(0.03), about 0.173.
    for (int k = 0; k < 3; ++k) axes[k] = vectors[k].normalized() * std::sqrt(3.0 * std::fabs(values[k]));
    // Right-handed, so that the sphere's faces keep facing outwards.
    if (vectors[2].dot(vectors[0].cross(vectors[1])) < 0.0) std::swap(axes[0], axes[1]);
    frame = Mat4d::identity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) frame(r, c) = axes[c][r];
    return true;
}

void SmokeParticleSystem::drawEllipsoid(const SmokeParticle& particle, double ttb, double ttl, double ttd) {
    // Particles of weight 0 and shapes that are not finite are skipped before the eigen solve.
    if (particle.ageWeight(ttb, ttl, ttd) == 0.0 || !SmokeParticle::isFinite(particle.shape)) return;
    const double t = particle.transmittance;
    // Darkens with transmittance; alpha is 0.5 + 0.5 mass, so a mass of 0.2 gives 0.6.
    glColor4d(0.8 * t, 0.7 * t, 0.5 * t, 0.5 * particle.mass + 0.5);
    Mat4d frame;
    if (!ellipsoidFrame(particle.shape, frame)) return;
    glPushMatrix();
    glTranslated(particle.position.x, particle.position.y, particle.position.z);
    glMultMatrixd(frame.data());
    // A unit sphere of 16 slices and 12 stacks, mapped by the frame onto the ellipsoid.
    gluSphere(GlyphDrawing::quadric(), 1.0, 16, 12);
    glPopMatrix();
}
