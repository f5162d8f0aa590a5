#include "vortex/NVortexSet.h"

#include "commands/Command.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugMat3d.h"
#include "graph/PlugNodeList.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugPnt3dArray.h"
#include "graph/PlugSignal.h"
#include "graph/PlugTwistLog.h"
#include "graph/TPlug.h"
#include "math/OctreeLattice.h"
#include "math/WorkerPool.h"
#include "scene/AnimationStep.h"
#include "scene/MeshData.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "vortex/CacheInterpolation.h"
#include "vortex/FieldSnapshotSource.h"
#include "vortex/FreezableSource.h"
#include "vortex/NVortexRing.h"
#include "vortex/NodeSearch.h"
#include "vortex/RingFlow.h"
#include "vortex/SiteList.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// Rings a worker moves at a time: some thirty field queries each, enough to outweigh taking
// a chunk, few enough to share a thousand rings evenly among the threads.
constexpr int RingsPerChunk = 8;

// The finest cell size the cache is meant to be given: its attribute's least.
constexpr double LeastCellSize = 0.0001;

BBox3d& boxOf(Plug* plug) { return static_cast<PlugBBox3d*>(plug)->value(); }

// The box of points, grown from start; the zero box stays the start when there are none.
void extend(BBox3d& box, const Pnt3d& p) {
    box.unite(BBox3d(p, p));
}

void storeBox(Plug* plug, const BBox3d& box) {
    plug->setData(&box);
}

void collectChildrenByType(DagNode* node, const char* typeName, std::vector<DagNode*>& nodes) {
    nodes.clear();
    NodeSearch::appendChildren(node, typeName, nodes);
}

void collectDescendantsByType(DagNode* node, const char* typeName, std::vector<DagNode*>& nodes) {
    nodes.clear();
    NodeSearch::appendDescendants(node, typeName, nodes);
}

Plug* typedPlug(DagNode* node, const char* name, int typeId) {
    Plug* plug = node->plug(name);
    return plug && plug->typeId() == typeId ? plug : nullptr;
}

// typedPlug for a ring's step plug, found through the ring's own record of them: a frame asks a
// thousand rings for a few plugs each, several times.
Plug* ringPlug(DagNode* node, NVortexRing::StepPlug which, const char* name, int typeId) {
    auto* ring = dynamic_cast<NVortexRing*>(node);
    Plug* plug = ring != nullptr ? ring->stepPlug(which) : node->plug(name);
    return plug && plug->typeId() == typeId ? plug : nullptr;
}

}  // namespace

const String& NVortexSet::staticTypeName() {
    static const String name("VortexSet");
    return name;
}

DagNode* NVortexSet::create() { return new NVortexSet(); }

void NVortexSet::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    AnimationStep::addPreviousFrame(block);
    block->addSignal("update", false, true);
    for (const char* point : {"p", "poctree", "ptotal", "pnoisy"})
        block->addPnt3d(Pnt3d::zero(), point, false, true);
    for (const char* twist : {"rlog", "rlogOctree", "rlogTotal", "rlogNoisy"})
        block->addTwistLog(TwistLog::zero(), twist, false, true);
    for (const char* jacobian : {"jac", "jacOctree", "jacTotal", "jacNoisy"})
        block->addMat3d(Mat3d::identity(), jacobian, false, true);
    block->addSignal("signal", false, true);
    // The particle lists belong to the smoke subsystem: without their plug types there are
    // no particles to bound or sample.
    for (const auto& list : {std::pair<const char*, const char*>{"SmokeParticles", "sp"},
                             std::pair<const char*, const char*>{"SmokeGPUParticles", "spGPU"}})
        if (Plug::Creator creator = Plug::creatorFor(list.first)) {
            Plug* plug = creator(block);
            if (!block->addPlug(plug, list.second, false, true)) delete plug;
        }
    for (const char* box : {"bboxRings", "bboxSmoke", "bboxSmokeGPU", "bboxNoise", "bboxOctree"}) {
        Plug* plug = PlugBBox3d::create(block);
        if (!block->addPlug(plug, box, false, true)) delete plug;
    }
    Plug* octree = PlugOctree::create(block);
    if (!block->addPlug(octree, "octree", false, true)) delete octree;
    Plug* nodeList = PlugNodeList::create(block);
    if (!block->addPlug(nodeList, "nodeList", false, false)) delete nodeList;
    block->addBool(false, "renderOctree", true, true);
    block->addDouble(0.25, LeastCellSize, DoubleBound, "octreeResolution", true, true);
    block->addVec3dRange(Vec3d(0.0, 0.0, -9.8), -DoubleBound, DoubleBound, "g", true, true);

    block->affects("f", "update");
    block->affects("renderIn", "renderOut");
    for (const char* output : {"nodeList", "bboxRings", "bboxSmoke", "bboxSmokeGPU", "bboxNoise"})
        block->affects("f", output);
    for (const char* box : {"bboxRings", "bboxSmoke", "bboxSmokeGPU", "bboxNoise"})
        block->affects(box, "bboxOctree");
    block->affects("bboxOctree", "octree");
    block->affects("p", "rlog");
    block->affects("p", "jac");
    block->affects("octree", "rlogOctree");
    block->affects("octree", "jacOctree");
    block->affects("poctree", "rlogOctree");
    block->affects("poctree", "jacOctree");
    block->affects("ptotal", "rlogTotal");
    block->affects("ptotal", "jacTotal");
    block->affects("pnoisy", "rlogNoisy");
    block->affects("pnoisy", "jacNoisy");
    // Written by whatever asks the field before it reads the matching twist or Jacobian.
    block->writtenBy(Plug::Writer::Queries, {"p", "poctree", "ptotal", "pnoisy"});
    // The cache is laid anew once the field has moved: every query is out of date then, so that
    // a query at the point asked last is answered afresh.
    for (const char* output : {"rlog", "jac", "rlogTotal", "jacTotal", "rlogNoisy", "jacNoisy"})
        block->affects("octree", output);
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("octreeResolution", "bboxRings");
    block->readsWithoutDirtying({"dt", "nodeList", "rlog"}, "jac");
    block->readsWithoutDirtying({"dt", "nodeList", "octree", "rlogNoisy"}, "jacNoisy");
    block->readsWithoutDirtying({"dt", "rlogOctree"}, "jacOctree");
    block->readsWithoutDirtying({"dt", "nodeList", "octree", "rlogTotal"}, "jacTotal");
    block->readsWithoutDirtying({"dt", "nodeList", "octreeResolution"}, "octree");
    for (const auto& list : {std::pair<const char*, const char*>{"sp", "bboxSmoke"},
                             std::pair<const char*, const char*>{"spGPU", "bboxSmokeGPU"}})
        if (block->namedPlug(String(list.first)) != nullptr) {
            block->readsWithoutDirtying(list.first, list.second);
            block->readsWithoutDirtying(list.first, "octree");
        }
    block->readsWithoutDirtying({"octree", "renderOctree"}, "renderOut");
    block->readsWithoutDirtying("nodeList", "rlog");
    block->readsWithoutDirtying({"nodeList", "octree"}, "rlogNoisy");
    block->readsWithoutDirtying({"nodeList", "rlogOctree"}, "rlogTotal");
    block->readsWithoutDirtying({"dt", "fPrev", "g", "nodeList", "octree", "rlogTotal"}, "update");
    // The step keeps the frame it stepped and the sources it found, and moves the rings through
    // the total query.
    block->computeWrites("update", {"fPrev", "nodeList", "ptotal"});
    connectDefaults();
    cachePlugs();
}

void NVortexSet::connectDefaults() {
    // Without a clock (deleted by hand) the set simply stands still at frame 0.
    if (DagNode* clock = DagNode::findNodeByPath(":Clock0")) {
        DagNode::connect(clock, "f", this, "f");
        DagNode::connect(clock, "dt", this, "dt");
    }
    if (parent() && parent()->plug("renderIn")) DagNode::connect(parent(), "renderIn", this, "renderIn");
}

// A set read from a scene file was never initialised: its plugs are found on first use. A
// record that lacks one of them leaves the set inert rather than half working.
void NVortexSet::cachePlugs() {
    renderIn_ = typedPlug(this, "renderIn", PlugInt::id);
    f_ = typedPlug(this, "f", PlugInt::id);
    dt_ = typedPlug(this, "dt", PlugDouble::id);
    fPrev_ = typedPlug(this, "fPrev", PlugInt::id);
    p_ = typedPlug(this, "p", PlugPnt3d::id);
    poctree_ = typedPlug(this, "poctree", PlugPnt3d::id);
    ptotal_ = typedPlug(this, "ptotal", PlugPnt3d::id);
    pnoisy_ = typedPlug(this, "pnoisy", PlugPnt3d::id);
    rlog_ = typedPlug(this, "rlog", PlugTwistLog::id);
    rlogOctree_ = typedPlug(this, "rlogOctree", PlugTwistLog::id);
    rlogTotal_ = typedPlug(this, "rlogTotal", PlugTwistLog::id);
    rlogNoisy_ = typedPlug(this, "rlogNoisy", PlugTwistLog::id);
    jac_ = typedPlug(this, "jac", PlugMat3d::id);
    jacOctree_ = typedPlug(this, "jacOctree", PlugMat3d::id);
    jacTotal_ = typedPlug(this, "jacTotal", PlugMat3d::id);
    jacNoisy_ = typedPlug(this, "jacNoisy", PlugMat3d::id);
    sp_ = plug("sp");
    spGPU_ = plug("spGPU");
    bboxRings_ = typedPlug(this, "bboxRings", PlugBBox3d::id);
    bboxSmoke_ = typedPlug(this, "bboxSmoke", PlugBBox3d::id);
    bboxSmokeGPU_ = typedPlug(this, "bboxSmokeGPU", PlugBBox3d::id);
    bboxNoise_ = typedPlug(this, "bboxNoise", PlugBBox3d::id);
    bboxOctree_ = typedPlug(this, "bboxOctree", PlugBBox3d::id);
    octree_ = typedPlug(this, "octree", PlugOctree::id);
    nodeList_ = typedPlug(this, "nodeList", PlugNodeList::id);
    renderOctree_ = typedPlug(this, "renderOctree", PlugBool::id);
    octreeResolution_ = typedPlug(this, "octreeResolution", PlugDouble::id);
}

// Checked once: a node's plugs stay once they are all there (every query passes here).
bool NVortexSet::plugsReady() {
    if (plugsReady_) return true;
    if (!octreeResolution_) cachePlugs();
    for (Plug* plug : {renderIn_, f_, dt_, fPrev_, p_, poctree_, ptotal_, pnoisy_, rlog_, rlogOctree_,
                       rlogTotal_, rlogNoisy_, bboxRings_, bboxSmoke_, bboxSmokeGPU_, bboxNoise_,
                       bboxOctree_, octree_, nodeList_, renderOctree_, octreeResolution_})
        if (!plug) return false;
    plugsReady_ = true;
    return true;
}

// The query plugs are told apart by address: they are computed for every particle.
void NVortexSet::compute(Plug* plug) {
    if (!plugsReady()) return;
    if (plug == rlogOctree_) return computeRlogOctree();
    if (plug == rlogNoisy_) return computeRlogNoisy();
    if (plug == rlog_) return computeRlog();
    if (plug == rlogTotal_) return computeRlogTotal();
    if (plug == octree_) return buildOctree();
    if (plug == bboxRings_) return computeBBoxRings();
    if (plug == bboxSmoke_) return computeBBoxSmoke();
    if (plug == bboxSmokeGPU_) return computeBBoxSmokeGPU();
    if (plug == bboxNoise_) return computeBBoxNoise();
    if (plug == bboxOctree_) return computeBBoxOctree();
    if (plug == nodeList_) return computeNodeList();
    // A Jacobian asks its value plug at its point, then the field itself at the offset points.
    if (plug == jacNoisy_) return computeJacobian(plug, pnoisy_, rlogNoisy_, &NVortexSet::noisyAt);
    if (plug == jacTotal_) return computeJacobian(plug, ptotal_, rlogTotal_, &NVortexSet::totalAt);
    if (plug == jacOctree_) return computeJacobian(plug, poctree_, rlogOctree_, &NVortexSet::interpolate);
    if (plug == jac_) return computeJacobian(plug, p_, rlog_, &NVortexSet::directSum);
    const String& name = plug->name();
    if (name == "jacOctree")
        computeJacobian(plug, poctree_, rlogOctree_, &NVortexSet::interpolate);
    else if (name == "jacNoisy")
        computeJacobian(plug, pnoisy_, rlogNoisy_, &NVortexSet::noisyAt);
    else if (name == "jac")
        computeJacobian(plug, p_, rlog_, &NVortexSet::directSum);
    else if (name == "jacTotal")
        computeJacobian(plug, ptotal_, rlogTotal_, &NVortexSet::totalAt);
    else if (name == "renderOut")
        draw();
    else if (name == "update")
        update();
}

// ---- node list and sources ------------------------------------------------------------------

void NVortexSet::collectNodeList(std::vector<DagNode*>& nodes) {
    nodes.clear();
    NodeSearch::appendChildren(this, "VortexRing", nodes);
    NodeSearch::appendDescendants(this, "CurrentControl", nodes);
    if (DagNode* top = DagNode::root()) NodeSearch::appendDescendants(top, "Wind", nodes);
}

// The list is stored into the plug's own, entry over entry: only a change of its length makes or
// frees list entries.
void NVortexSet::storeNodeList() {
    collectNodeList(listed_);
    auto& stored = *static_cast<std::list<DagNode*>*>(*nodeList_->dataRef());
    stored.resize(listed_.size());
    std::copy(listed_.begin(), listed_.end(), stored.begin());
    nodeList_->setDirty();
    ++nodeListBuilds_;
}

void NVortexSet::computeNodeList() {
    f_->getInt();
    storeNodeList();
}

// The node list is rebuilt lazily after a frame change; a node created or deleted in between
// (by a command while playback stands still) would leave it naming nodes that are gone, so a
// change of the scene's population rebuilds it at once.
const FieldSources& NVortexSet::sources() {
    nodeList_->data();
    const FieldSources::Stamp stamp = FieldSources::stampOf(DagNode::root());
    if (sources_.current(stamp, nodeListBuilds_)) return sources_;
    // The list is computed anew by its own compute: a query writes no plug but its own.
    if (sources_.stampDiffers(stamp)) {
        nodeList_->markDirty();
        nodeList_->data();
    }
    const auto& nodes = *static_cast<const std::list<DagNode*>*>(nodeList_->data());
    sources_.rebuild(nodes, DagNode::root(), stamp, nodeListBuilds_);
    return sources_;
}

// ---- queries ---------------------------------------------------------------------------------

TwistLog NVortexSet::directSum(const Pnt3d& x) {
    TwistLog sum = TwistLog::zero();
    summedDirect_ = true;
    for (const FieldSources::Source& source : sources().direct()) {
        source.p->setPnt3d(x);
        const TwistLog& twist = source.rlog->getTwistLog();
        if (twist.isFinite())
            sum += twist;
        else
            leaveOut(source.node);
    }
    return sum;
}

// Said when the sum first leaves the source out; the line is not made again while it stays left
// out, so a failing query costs a short search.
void NVortexSet::leaveOut(DagNode* source) {
    const unsigned long long serial = source->serial();
    if (std::find(leftOutNow_.begin(), leftOutNow_.end(), serial) != leftOutNow_.end()) return;
    leftOutNow_.push_back(serial);
    PlugLimits::warnOnce(source, "sum", ": its field is not finite; the vortex set leaves it out of the sum.");
}

// A source named before is named again only after a step in which its kind was summed without
// leaving it out; one not summed since stays named, one that is no source any more is dropped.
void NVortexSet::forgetSoundSources() {
    if (!leftOutBefore_.empty()) {
        const FieldSources& found = sources();
        auto leftOutNow = [this](unsigned long long serial) {
            return std::find(leftOutNow_.begin(), leftOutNow_.end(), serial) != leftOutNow_.end();
        };
        for (unsigned long long serial : leftOutBefore_) {
            auto named = [serial](const FieldSources::Source& s) { return s.node->serial() == serial; };
            const auto direct = std::find_if(found.direct().begin(), found.direct().end(), named);
            const auto turbulence = std::find_if(found.turbulence().begin(), found.turbulence().end(), named);
            DagNode* node = nullptr;
            bool summed = false;
            if (direct != found.direct().end()) {
                node = direct->node;
                summed = summedDirect_;
            } else if (turbulence != found.turbulence().end()) {
                node = turbulence->node;
                summed = summedTurbulence_;
            } else if (found.obstacle().node && found.obstacle().node->serial() == serial) {
                node = found.obstacle().node;
                summed = summedObstacle_;
            }
            if (node == nullptr || leftOutNow(serial)) continue;
            if (summed)
                PlugLimits::forget(node, "sum");
            else
                leftOutNow_.push_back(serial);
        }
    }
    leftOutBefore_.swap(leftOutNow_);
    leftOutNow_.clear();
    summedDirect_ = summedTurbulence_ = summedObstacle_ = false;
}

void NVortexSet::computeRlog() {
    const Pnt3d x = p_->getPnt3d();
    rlog_->setTwistLog(directSum(x));
}

TwistLog NVortexSet::interpolate(const Pnt3d& x) {
    const TwistOctree* octree = static_cast<const TwistOctree*>(octree_->data());
    if (cacheMissing_ || cacheUnlaid_) return directSum(x);
    if (!octree) return TwistLog::zero();
    if (cachePartial_ && !octree->covers(x)) return directSum(x);
    TwistOctree::Leaf* leaves[8];
    octree->findCornerLeaves(x, leaves, corners_);
    return CacheInterpolation::blend(leaves, x);
}

void NVortexSet::computeRlogOctree() {
    const Pnt3d x = poctree_->getPnt3d();
    rlogOctree_->setTwistLog(interpolate(x));
}

double NVortexSet::obstacleWeight(const FieldSources::Obstacle& obstacle, const Pnt3d& x) {
    return FrozenSetField::obstacleWeight(*static_cast<const MeshData*>(obstacle.mesh->data()),
                                      obstacle.imatParent->getMat4d(), obstacle.safeZone->getDouble(),
                                      obstacle.smoothZone->getDouble(), x);
}

// The cache is read directly, not through the cached query's plugs, which stay as they are.
void NVortexSet::computeRlogTotal() { rlogTotal_->setTwistLog(totalAt(ptotal_->getPnt3d())); }

TwistLog NVortexSet::blendObstacle(const FieldSources::Obstacle& obstacle, const TwistLog& own, const TwistLog& cached,
                                   double e) {
    summedObstacle_ = true;
    if (FrozenSetField::blends(own, e)) return FrozenSetField::blend(own, cached, e);
    leaveOut(obstacle.node);
    return cached;
}

// The total query without its plugs: the cache read directly, the obstacle asked as the total
// query asks it.
TwistLog NVortexSet::totalAt(const Pnt3d& x) { return totalAt(x, sources()); }

TwistLog NVortexSet::totalAt(const Pnt3d& x, const FieldSources& sources) {
    const FieldSources::Obstacle& obstacle = sources.obstacle();
    if (!obstacle.node) return interpolate(x);
    const double e = obstacleWeight(obstacle, x);
    if (e == 1.0) return TwistLog::zero();
    const TwistLog cached = interpolate(x);
    obstacle.p->setPnt3d(x);
    return blendObstacle(obstacle, obstacle.rlog->getTwistLog(), cached, e);
}

TwistLog NVortexSet::noisyAt(const Pnt3d& x) {
    const FieldSources& found = sources();
    TwistLog sum = totalAt(x, found);
    summedTurbulence_ = true;
    for (const FieldSources::Source& source : found.turbulence()) {
        source.p->setPnt3d(x);
        const TwistLog& twist = source.rlog->getTwistLog();
        if (twist.isFinite())
            sum += twist;
        else
            leaveOut(source.node);
    }
    return sum;
}

void NVortexSet::computeRlogNoisy() { rlogNoisy_->setTwistLog(noisyAt(pnoisy_->getPnt3d())); }

// The value at the point is the value plug's own (worked out once for the value and its
// Jacobian); the three offset points are asked of the field directly, so that the point and
// value plugs stay as they are: reading a Jacobian changes what no other plug reads.
void NVortexSet::computeJacobian(Plug* jacobian, Plug* point, Plug* value, TwistLog (NVortexSet::*field)(const Pnt3d&)) {
    const double dt = dt_->getDouble();
    const Pnt3d x = point->getPnt3d();
    Pnt3d moved[4];
    moved[0] = x;
    (value->getTwistLog() * dt).apply(moved[0]);
    for (int i = 1; i < 4; ++i) {
        moved[i] = FrozenSetField::offset(x, i - 1);
        ((this->*field)(moved[i]) * dt).apply(moved[i]);
    }
    storeJacobian(jacobian, moved);
}

void NVortexSet::storeJacobian(Plug* jacobian, const Pnt3d moved[4]) { jacobian->setMat3d(FrozenSetField::jacobianOf(moved)); }

// The same sources as the plug queries ask, each taken once: a source that cannot be taken so
// leaves the set to be asked through its plugs.
const FrozenSetField* NVortexSet::freezeField() {
    if (!plugsReady()) return nullptr;
    const auto* cache = static_cast<const TwistOctree*>(octree_->data());
    const FieldSources& found = sources();
    // Without a lattice every point lies off it.
    const bool noLattice = cacheMissing_ || cacheUnlaid_;
    frozen_.reset(noLattice ? nullptr : cache, dt_->getDouble());
    if ((cachePartial_ || noLattice) && cache) {
        copyDirectSources(beyondCache_, beyondAsked_);
        if (!beyondAsked_.empty()) return nullptr;
        frozen_.setBeyondCache(&beyondCache_);
    }
    const FieldSources::Obstacle& obstacle = found.obstacle();
    if (obstacle.node) {
        const FrozenSourceField* field = frozenFieldOf(obstacle.node);
        if (!field) return nullptr;
        frozen_.setObstacle(field, static_cast<const MeshData*>(obstacle.mesh->data()), obstacle.imatParent->getMat4d(),
                            obstacle.safeZone->getDouble(), obstacle.smoothZone->getDouble());
    }
    for (const FieldSources::Source& source : found.turbulence()) {
        const FrozenSourceField* field = frozenFieldOf(source.node);
        if (!field) return nullptr;
        frozen_.addTurbulence(field);
    }
    return &frozen_;
}

const FrozenSourceField* NVortexSet::frozenFieldOf(DagNode* node) {
    auto* freezable = dynamic_cast<FreezableSource*>(node);
    return freezable ? freezable->freezeField() : nullptr;
}

// ---- field cache -----------------------------------------------------------------------------

void NVortexSet::collectSites(Plug* list, std::vector<Pnt3d>& sites) {
    sites.clear();
    const SiteList* records = list ? dynamic_cast<const SiteList*>(list) : nullptr;
    if (!records) return;
    list->update();
    records->appendSites(sites);
}

void NVortexSet::computeParticleBox(Plug* list, Plug* box) {
    f_->getInt();
    collectSites(list, sites_);
    BBox3d b;
    if (!sites_.empty()) b = BBox3d(sites_.front(), sites_.front());
    for (const Pnt3d& p : sites_) extend(b, p);
    storeBox(box, b);
}

void NVortexSet::computeBBoxSmoke() { computeParticleBox(sp_, bboxSmoke_); }

void NVortexSet::computeBBoxSmokeGPU() { computeParticleBox(spGPU_, bboxSmokeGPU_); }

// Held, such a ring would take the whole cache with it: its samples have no lattice cell, or
// widen the lattice past what it can lay, and no leaf is made. Left out, it leaves the lattice
// laid over the rest of the scene as if the ring were not there.
NVortexSet::RingFit NVortexSet::ringFitOf(const std::vector<Pnt3d>& motionSamples, double cellSize) {
    if (motionSamples.empty()) return RingFit::Held;
    Pnt3d lo = motionSamples.front(), hi = lo;
    for (const Pnt3d& p : motionSamples) {
        if (!p.isFinite()) return RingFit::NotFinite;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], p[axis]);
            hi[axis] = std::max(hi[axis], p[axis]);
        }
    }
    // An extent that overflows is infinite, and wider than any lattice.
    const double widest = OctreeLattice::widestSide(cellSize);
    for (int axis = 0; axis < 3; ++axis)
        if (hi[axis] - lo[axis] > widest) return RingFit::TooWide;
    return RingFit::Held;
}

// Rings without motion samples have no place to bound and add nothing. Without a lattice (a cell
// size that lays none) there is no cache to leave a ring out of.
void NVortexSet::collectRingSamples(std::vector<Pnt3d>& samples) {
    samples.clear();
    leftOut_.clear();
    const double cellSize = octreeResolution_->getDouble();
    const bool lattice = laysLattice(cellSize);
    std::vector<DagNode*>& rings = found_;
    collectDescendantsByType(this, "VortexRing", rings);
    stillFlung_.clear();
    for (DagNode* ring : rings) {
        if (std::binary_search(flungRings_.begin(), flungRings_.end(), ring->serial()))
            stillFlung_.push_back(ring->serial());
        if (Plug* plug = ringPlug(ring, NVortexRing::MotionSamples, "motionSamples", PlugPnt3dArray::id)) {
            const std::vector<Pnt3d>& points = plug->getPnt3dArray();
            const RingFit fit = lattice ? ringFitOf(points, cellSize) : RingFit::Held;
            if (fit != RingFit::Held) {
                leftOut_.push_back(LeftOutRing{ring, fit});
                continue;
            }
            if (!wereLeftOut_.empty() &&
                std::find(wereLeftOut_.begin(), wereLeftOut_.end(), ring->serial()) != wereLeftOut_.end())
                PlugLimits::forget(ring, "fieldCache");
            samples.insert(samples.end(), points.begin(), points.end());
        }
    }
    std::sort(stillFlung_.begin(), stillFlung_.end());
    flungRings_.swap(stillFlung_);
    wereLeftOut_.clear();
    for (const LeftOutRing& left : leftOut_) wereLeftOut_.push_back(left.ring->serial());
}

// A ring emitter whose radius makes every ring it emits wider than the lattice is the one cause
// of them all: said once for the emitter and that radius, not once for every ring. Rings
// stretched or flung wider than the lattice by the field are the work of one far stronger
// source, however many it reaches: the first is named, once, until no ring spans that far. A
// ring whose own samples are not finite is said by the ring. An emitter's rings flung that far
// are named by the emitter, once for them all, however far apart in time they are flung.
void NVortexSet::reportLeftOutRings() {
    const double widest = OctreeLattice::widestSide(octreeResolution_->getDouble());
    DagNode* spanning = nullptr;
    for (const LeftOutRing& left : leftOut_) {
        DagNode* emitter = NVortexRing::emitterOf(left.ring);
        Plug* radius = emitter != nullptr ? typedPlug(emitter, "radius", PlugDouble::id) : nullptr;
        const double r = radius != nullptr ? radius->getDouble() : 0.0;
        // A radius below 0 makes rings as wide as its size does.
        if (std::fabs(r) > widest / 2.0) {
            PlugLimits::warnOnce(emitter, "fieldCache",
                                 ".radius is " + PlugLimits::number(r) +
                                     ": its rings span more than the field cache's widest lattice; the cache leaves "
                                     "them out, and their field is summed directly.");
            continue;
        }
        if (left.fit != RingFit::NotFinite) {
            if (emitter != nullptr)
                tellFlungRing(left.ring, emitter);
            else if (!tellFlingingWind() && spanning == nullptr)
                spanning = left.ring;
            continue;
        }
        PlugLimits::warnOnce(left.ring, "fieldCache",
                             ".motionSamples are not all finite: the field cache leaves the ring out, and its field "
                             "counts only where it is finite.");
    }
    if (spanning == nullptr || toldRingsTooWide_) {
        toldRingsTooWide_ = spanning != nullptr;
        return;
    }
    toldRingsTooWide_ = true;
    PlugLimits::forget(spanning, "fieldCache");
    PlugLimits::warnOnce(spanning, "fieldCache",
                         ".motionSamples span more than the field cache's widest lattice: the cache leaves the ring "
                         "out, as every ring that spans as far until none does, and their field is summed directly.");
}

void NVortexSet::tellFlungRing(DagNode* ring, DagNode* emitter) {
    const auto place = std::lower_bound(flungRings_.begin(), flungRings_.end(), ring->serial());
    if (place == flungRings_.end() || *place != ring->serial()) flungRings_.insert(place, ring->serial());
    if (tellFlingingWind()) return;
    PlugLimits::warnOnce(emitter, "flung",
                         ": its rings are flung wider than the field cache's widest lattice by a far stronger field; "
                         "the cache leaves each out while it spans that far, and its field is summed directly.");
}

// A wind is the same everywhere: one that blows farther in a step than the widest lattice takes
// all it reaches out of any lattice at once, however the scene stood. A cell size below the least
// the set takes makes a lattice narrower than an ordinary wind's step by itself: a wind is held
// against the lattice of that least, and flings only when its own step is the cause. Looked for at
// every rebuild, so that a wind that blows within the lattice again has its case ended.
void NVortexSet::lookForFlingingWind() {
    flingingWind_ = nullptr;
    static const String windType("Wind");
    const double cellSize = octreeResolution_->getDouble();
    const double widest = OctreeLattice::widestSide(cellSize < LeastCellSize ? LeastCellSize : cellSize);
    const double dt = dt_->getDouble();
    for (const FieldSources::Source& source : sources().direct()) {
        if (source.node->typeName() != windType) continue;
        const TwistLog& twist = source.rlog->getTwistLog();
        // A length that overflows is infinite, and farther than any lattice.
        if (!(twist.isFinite() && twist.v().length() * dt > widest)) {
            PlugLimits::forget(source.node, "flings");
        } else if (flingingWind_ == nullptr) {
            flingingWind_ = source.node;
            windBlows_ = twist.v();
        }
    }
}

// The flinging wind is the one cause of a scene too wide for the cache and of rings flung wider
// than the lattice, and is named for both, once for as long as it flings, whatever it blows
// meanwhile, and only when the cache has something to tell.
bool NVortexSet::tellFlingingWind() {
    if (flingingWind_ == nullptr) return false;
    PlugLimits::warnOnceAnEpisode(flingingWind_, "flings",
                                  ": it blows (" + PlugLimits::number(windBlows_.x) + ", " +
                                      PlugLimits::number(windBlows_.y) + ", " + PlugLimits::number(windBlows_.z) +
                                      "), farther in a step than the field cache's widest lattice; the cache covers "
                                      "where most of the field is asked for and leaves out the rings flung wider, and "
                                      "the field beyond it and theirs are summed directly.");
    return true;
}

// A ring of an emitter that lived out its life without being flung shows its rings held again:
// the next one flung is told anew.
void NVortexSet::retiring(DagNode* ring) {
    const auto place = std::lower_bound(flungRings_.begin(), flungRings_.end(), ring->serial());
    if (place != flungRings_.end() && *place == ring->serial())
        flungRings_.erase(place);
    else if (DagNode* emitter = NVortexRing::emitterOf(ring))
        PlugLimits::forget(emitter, "flung");
}

void NVortexSet::computeBBoxRings() {
    f_->getInt();
    collectRingSamples(sites_);
    BBox3d b;
    if (!sites_.empty()) b = BBox3d(sites_.front(), sites_.front());
    for (const Pnt3d& p : sites_) extend(b, p);
    storeBox(bboxRings_, b);
}

void NVortexSet::computeBBoxNoise() {
    f_->getInt();
    std::vector<DagNode*>& noises = found_;
    noises.clear();
    if (DagNode* top = DagNode::root()) collectDescendantsByType(top, "Noise", noises);
    BBox3d b;
    for (std::size_t i = 0; i < noises.size(); ++i) {
        collectSites(noises[i]->plug("nv"), sites_);
        if (i == 0 && !sites_.empty()) b = BBox3d(sites_.front(), sites_.front());
        for (const Pnt3d& p : sites_) extend(b, p);
    }
    storeBox(bboxNoise_, b);
}

void NVortexSet::computeBBoxOctree() {
    bboxSmoke_->update();
    bboxSmokeGPU_->update();
    bboxRings_->update();
    bboxNoise_->update();
    BBox3d b = boxOf(bboxSmoke_).united(boxOf(bboxSmokeGPU_)).united(boxOf(bboxRings_)).united(boxOf(bboxNoise_));
    std::vector<DagNode*>& obstacles = found_;
    obstacles.clear();
    if (DagNode* top = DagNode::root()) collectDescendantsByType(top, "Obstacle", obstacles);
    if (!obstacles.empty()) {
        if (Plug* box = typedPlug(obstacles.front(), "bbox", PlugBBox3d::id)) {
            box->update();
            b.unite(boxOf(box));
        }
        // The obstacle's shed vortices drift away from it: outside the lattice their samples
        // would be clamped to its faces, and they would move with the field found there.
        collectSites(obstacles.front()->plug("ovortex"), sites_);
        for (const Pnt3d& p : sites_) extend(b, p);
    }
    storeBox(bboxOctree_, b);
}

// The new leaves with their lattice points; their world positions come once all are in
// (placeNewLeaves).
void NVortexSet::keepNewLeaves(TwistOctree::Leaf* const leaves[8], const Pnt3d& first, const Pnt3d& last) {
    for (int i = 0; i < 8; ++i)
        if (TwistOctree::Leaf* leaf = leaves[i]) {
            newLeaves_.push_back(leaf);
            newPositions_.push_back(TwistOctree::spanCorner(first, last, i));
        }
}

// Each leaf's position depends on its lattice point alone: worked out in chunks on every thread.
void NVortexSet::placeNewLeaves(const TwistOctree& octree) {
    constexpr std::size_t Chunk = 4096;
    const std::size_t n = newLeaves_.size();
    auto place = [this, &octree, n](int chunk, int) {
        const std::size_t end = std::min(n, (std::size_t(chunk) + 1) * Chunk);
        for (std::size_t i = std::size_t(chunk) * Chunk; i < end; ++i) {
            newPositions_[i] = octree.worldPosition(newPositions_[i]);
            newLeaves_[i]->position = newPositions_[i];
        }
    };
    WorkerPool::shared().run(int((n + Chunk - 1) / Chunk), place);
}

void NVortexSet::copyDirectSources(FieldSnapshot& snapshot, std::vector<FieldSources::Source>& asked) {
    snapshot.clear();
    snapshot.deferSegments();
    asked.clear();
    summedDirect_ = true;
    for (const FieldSources::Source& source : sources().direct()) {
        const FieldSnapshot::Mark mark = snapshot.mark();
        const int leftOut = snapshot.leftOutConstants();
        auto* copyable = dynamic_cast<FieldSnapshotSource*>(source.node);
        if (copyable && copyable->appendToSnapshot(snapshot)) {
            if (snapshot.leftOutConstants() != leftOut) leaveOut(source.node);
            continue;
        }
        snapshot.rollBack(mark);
        snapshot.addColumn();
        asked.push_back(source);
    }
    // Before any source is asked through its plugs, while the rings' samples stand as copied.
    snapshot.fillDeferredSegments(WorkerPool::shared());
}

void NVortexSet::fillNewLeaves(const TwistOctree& octree) {
    if (newLeaves_.empty()) return;
    copyDirectSources(snapshot_, askedThroughPlugs_);
    const std::size_t n = newLeaves_.size();
    columnValues_.resize(askedThroughPlugs_.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < askedThroughPlugs_.size(); ++k) {
            askedThroughPlugs_[k].p->setPnt3d(newPositions_[i]);
            const TwistLog& twist = askedThroughPlugs_[k].rlog->getTwistLog();
            columnValues_[k * n + i] = twist;
            if (!twist.isFinite()) leaveOut(askedThroughPlugs_[k].node);  // the sum leaves it out
        }
    fill_.fill(newLeaves_, newPositions_, octree, snapshot_, columnValues_, WorkerPool::shared());
    // The sources are left as a leaf-by-leaf fill through them would leave them: one direct
    // sum at the last leaf, so that every source's query point stands there and the next query
    // at any other point asks afresh. The set's own direct query stays as it is.
    directSum(newPositions_.back());
    newLeaves_.clear();
    newPositions_.clear();
}

// The offset points nearly always lie in the point's own cell and are not inserted again. The
// cells are worked out on every thread, a chunk of a fixed size of sites at a time, then
// inserted on this thread, cell after cell in the order of the sites, whatever the thread count:
// a cell just inserted has all its leaves, so the same cell again at once (neighbouring samples
// of a ring) walks nothing, and the octree walks down only below the node its last cell shared.
// Inserted block by block on the pool, the cells came out no faster on all cores than here: the
// leaves a frame makes were last written by other cores.
void NVortexSet::sampleOctreeAtSites(TwistOctree& octree, const std::vector<Pnt3d>& points, bool offsetsToo) {
    constexpr std::size_t Chunk = 1024;
    const std::size_t n = points.size();
    const std::size_t perSite = offsetsToo ? 4 : 1;
    siteCells_.resize(perSite * n);
    // A lattice over part of the scene leaves out the sites off it: they take the direct sum.
    const bool partial = cachePartial_;
    auto onLattice = [&octree, partial](const Pnt3d& p) { return !partial || octree.covers(p); };
    auto findCells = [&](int chunk, int) {
        const std::size_t end = std::min(n, (std::size_t(chunk) + 1) * Chunk);
        for (std::size_t i = std::size_t(chunk) * Chunk; i < end; ++i) {
            TwistOctree::Span* cells = &siteCells_[perSite * i];
            cells[0].present = onLattice(points[i]) && octree.cornerSpan(points[i], cells[0].first, cells[0].last);
            for (std::size_t axis = 0; axis + 1 < perSite; ++axis) {
                TwistOctree::Span& c = cells[axis + 1];
                const Pnt3d q = FrozenSetField::offset(points[i], int(axis));
            c.present = onLattice(q) && octree.cornerSpan(q, c.first, c.last) &&
                        !(cells[0].present && c.sameAs(cells[0]));
            }
        }
    };
    WorkerPool::shared().run(int((n + Chunk - 1) / Chunk), findCells);
    TwistOctree::Leaf* leaves[8];
    const TwistOctree::Span* inserted = nullptr;
    for (const TwistOctree::Span& cell : siteCells_)
        if (cell.present && !(inserted && cell.sameAs(*inserted))) {
            octree.insertSpanLeavesUnplaced(cell.first, cell.last, leaves);
            keepNewLeaves(leaves, cell.first, cell.last);
            inserted = &cell;
        }
}

template <class Visit>
void NVortexSet::forEachSiteGroup(Visit&& visit) {
    std::vector<Pnt3d>& sites = sites_;
    collectSites(sp_, sites);
    visit(sites, true);
    collectSites(spGPU_, sites);
    visit(sites, true);
    visit(ringSites_, false);
    std::vector<DagNode*>& found = found_;
    found.clear();
    if (DagNode* top = DagNode::root()) collectDescendantsByType(top, "Obstacle", found);
    if (!found.empty()) {
        if (Plug* samples = typedPlug(found.front(), "ssamplesWorld", PlugPnt3dArray::id))
            visit(samples->getPnt3dArray(), false);
        collectSites(found.front()->plug("ovortex"), sites);
        visit(sites, false);
    }
    found.clear();
    if (DagNode* top = DagNode::root()) collectDescendantsByType(top, "Noise", found);
    for (DagNode* noise : found) {
        collectSites(noise->plug("nv"), sites);
        visit(sites, true);
    }
}

// A scene too wide for a lattice of this cell size (a ring or an emitter flown far away, or sites
// so far apart that the box's side overflows) has its lattice laid as wide as one may be, about
// the median of the sample sites, where most of the field is asked for. Said once, until the scene
// fits again. A lattice laid without the rings left out of it covers part of the scene as well.
BBox3d NVortexSet::latticeBox(const BBox3d& box, double resolution) {
    BBox3d cube = box;
    OctreeLattice::makeCubic(cube);
    const bool wasTooWide = cacheTooWide_;
    const bool sideOverflows = box.lo.isFinite() && box.hi.isFinite() && !(cube.lo.isFinite() && cube.hi.isFinite());
    cacheTooWide_ = OctreeLattice::tooWide(cube, resolution) || sideOverflows;
    cachePartial_ = cacheTooWide_ || !leftOut_.empty();
    if (!cacheTooWide_) {
        if (wasTooWide) PlugLimits::forget(this, "octreeResolution");
        return box;
    }
    // A cell size below its least is a cause of its own, beside a wind that flings.
    if (!tellFlingingWind() || resolution < LeastCellSize)
        PlugLimits::warnOnce(this, "octreeResolution",
                             ".octreeResolution makes the field cache's lattice too large for the scene: the cache "
                             "covers where most of the field is asked for, and the field beyond it is summed directly.");
    std::vector<Pnt3d> sites;
    forEachSiteGroup([&sites](const std::vector<Pnt3d>& group, bool) { sites.insert(sites.end(), group.begin(), group.end()); });
    Pnt3d centre((box.lo.x + box.hi.x) / 2.0, (box.lo.y + box.hi.y) / 2.0, (box.lo.z + box.hi.z) / 2.0);
    std::vector<double>& coordinates = medianScratch_;
    for (int axis = 0; axis < 3 && !sites.empty(); ++axis) {
        coordinates.clear();
        for (const Pnt3d& p : sites) coordinates.push_back(p[axis]);
        const auto middle = coordinates.begin() + std::ptrdiff_t(coordinates.size() / 2);
        std::nth_element(coordinates.begin(), middle, coordinates.end());
        centre[axis] = *middle;
    }
    const double half = 0.5 * OctreeLattice::widestSide(resolution);
    return BBox3d(Pnt3d(centre.x - half, centre.y - half, centre.z - half),
                  Pnt3d(centre.x + half, centre.y + half, centre.z + half));
}

void NVortexSet::buildOctree() {
    TwistOctree* octree = static_cast<PlugOctree*>(octree_)->octree();
    bboxOctree_->update();
    const BBox3d box = boxOf(bboxOctree_);
    const double resolution = octreeResolution_->getDouble();
    if (!octree) return;
    // Which rings the cache holds and which it leaves out, as they stand now: gathered once for
    // the lattice's box and its sampling.
    lookForFlingingWind();
    collectRingSamples(ringSites_);
    reportLeftOutRings();
    const bool laid = layLattice(*octree, box, resolution);
    newLeaves_.clear();
    newPositions_.clear();
    if (laid) {
        forEachSiteGroup([this, octree](const std::vector<Pnt3d>& sites, bool offsetsToo) {
            sampleOctreeAtSites(*octree, sites, offsetsToo);
        });
        placeNewLeaves(*octree);
        fillNewLeaves(*octree);
    }
    // A lattice too wide for the scene, laid about sites too far out for its cell indices, is
    // not laid at all: every cached query takes the direct sum, as without a cell size. Short of
    // that, without a lattice there is nothing to lie off: every cached query answers the zero
    // twist.
    cacheUnlaid_ = cacheTooWide_ && !cacheMissing_ && !laid;
    cachePartial_ = cachePartial_ && laid;
    octree_->setSignal();
}

bool NVortexSet::laysLattice(double cellSize) { return cellSize > 0.0 && std::isfinite(cellSize); }

// A cell size that lays no lattice leaves the cache without one: said once for the setting, and
// every cached query takes the direct sum, as beyond a partial lattice.
bool NVortexSet::layLattice(TwistOctree& octree, const BBox3d& box, double resolution) {
    const bool wasMissing = cacheMissing_;
    cacheMissing_ = !laysLattice(resolution);
    if (cacheMissing_) {
        octree.clearLeaves();
        std::ostringstream value;
        value.imbue(std::locale::classic());
        value << resolution;
        PlugLimits::warnOnce(this, "octreeResolution",
                             ".octreeResolution is " + value.str() +
                                 ", which lays no lattice: the field cache is left empty, and the field is summed "
                                 "directly wherever it is asked for.");
        return false;
    }
    if (wasMissing) PlugLimits::forget(this, "octreeResolution");
    // A box that is one point has no lattice spacing: the cache stays empty and every cached
    // query answers the zero twist.
    return octree.build(latticeBox(box, resolution), resolution) && spacedOnEveryAxis(octree);
}

// A lattice laid about a point so far out that its side is lost beside its coordinates has no
// spacing along those axes, whichever they are: its lattice points all stand on one plane or
// line, and nothing of the field can be found there again.
bool NVortexSet::spacedOnEveryAxis(const TwistOctree& octree) {
    const Mat4d& gridToWorld = octree.gridToWorld();
    return gridToWorld(0, 0) != 0.0 && gridToWorld(1, 1) != 0.0 && gridToWorld(2, 2) != 0.0;
}

// ---- per-frame step --------------------------------------------------------------------------

void NVortexSet::deleteDirectRings(bool placedOnesToo) {
    std::vector<DagNode*>& rings = stepped_;
    collectChildrenByType(this, "VortexRing", rings);
    for (DagNode* ring : rings)
        if (placedOnesToo || NVortexRing::madeByEmitter(ring)) Command::execute("delete -path " + ring->path());
}

namespace {

// A plug that feeds another plug, itself or through one of its elements.
bool feedsAnotherPlug(Plug* plug) {
    if (!plug->outputs().empty()) return true;
    if (!plug->isCompound()) return false;
    for (const auto& element : static_cast<TPlug*>(plug)->elements())
        if (element.second != nullptr && feedsAnotherPlug(element.second)) return true;
    return false;
}

}  // namespace

// Rings step together when each is a ring of this program whose step its own "update" starts
// and whose plugs feed no other plug: then what one ring's step writes (its own plugs, a ring
// split off) is read by no other ring's step, whatever their order.
bool NVortexSet::ringsStepApart(const std::vector<DagNode*>& rings) {
    for (DagNode* node : rings) {
        auto* ring = dynamic_cast<NVortexRing*>(node);
        Plug* update = ring != nullptr ? ring->stepPlug(NVortexRing::Update) : nullptr;
        if (ring == nullptr || update == nullptr || update->input() != nullptr) return false;
        if (!node->hasFedAPlug()) continue;
        for (Plug* plug : node->dataBlock()->plugs())
            if (feedsAnotherPlug(plug)) return false;
    }
    return true;
}

void NVortexSet::stepDirectRings() {
    const int f = f_->getInt();
    const int previous = fPrev_->getInt();
    std::vector<DagNode*>& rings = stepped_;
    collectChildrenByType(this, "VortexRing", rings);
    if (ringsStepApart(rings)) {
        stepRingsTogether(rings, f, previous);
    } else {
        for (DagNode* ring : rings)
            if (ring->plug("update") && !NVortexRing::standsAsPlacedAt(ring, f, previous)) ring->update("update");
    }
    for (DagNode* ring : rings) {
        Plug* age = ringPlug(ring, NVortexRing::Age, "t", PlugDouble::id);
        Plug* timeToDie = ringPlug(ring, NVortexRing::TimeToDie, "ttd", PlugDouble::id);
        // Also an age or an age of death that is not a number: such a ring would never die.
        if (age && timeToDie && !(age->getDouble() <= timeToDie->getDouble())) {
            retiring(ring);
            Command::execute("delete -path " + ring->path());
        }
    }
}

// The rings' steps in three passes: the first stages ring after ring (ages, splits), the motion
// of every ring through the cache, the last stages ring after ring. A ring's motion reads the
// cache, the obstacle and what its first stage copied; the cache is laid at the first motion's
// query, after the first moving ring split, as one ring after the other would lay it, and
// nothing in the rings' steps changes it or the obstacle afterwards. Every ring thus moves as it
// would after the rings before it had finished their steps.
void NVortexSet::stepRingsTogether(const std::vector<DagNode*>& rings, int f, int previous) {
    moving_.clear();
    bool cacheLaid = false;
    for (DagNode* node : rings) {
        auto* ring = static_cast<NVortexRing*>(node);
        Plug* update = ring->stepPlug(NVortexRing::Update);
        if (update->isComputing() || !update->isDirty() || NVortexRing::standsAsPlacedAt(node, f, previous)) continue;
        if (!ring->beginStep()) {
            update->clearDirty();
            continue;
        }
        if (!cacheLaid && ring->asksTheFlow()) {
            octree_->update();
            cacheLaid = true;
        }
        moving_.push_back({ring, update});
    }
    moveRings(cacheLaid);
    for (const MovingRing& moving : moving_) {
        moving.ring->finishStep();
        moving.update->clearDirty();
    }
}

// The rings' motions go to the pool in chunks of a fixed number of rings: a ring's motion
// depends on the ring alone, never on the thread or on its neighbours in a chunk. A field that
// only its plugs can answer moves the rings one after the other on this thread.
void NVortexSet::moveRings(bool cacheLaid) {
    const FrozenSetField* field = cacheLaid ? freezeField() : nullptr;
    if (field == nullptr) {
        const RingFlow flow(ptotal_, rlogTotal_);
        for (const MovingRing& moving : moving_) moving.ring->moveSamples(&flow, 0);
        return;
    }
    WorkerPool& pool = WorkerPool::shared();
    if (int(ringScratch_.size()) < pool.threadCount()) ringScratch_.resize(pool.threadCount());
    const RingFlow flow(*field, ringScratch_);
    const int count = int(moving_.size());
    auto moveChunk = [this, &flow, count](int chunk, int worker) {
        const int end = std::min(count, (chunk + 1) * RingsPerChunk);
        for (int i = chunk * RingsPerChunk; i < end; ++i) moving_[i].ring->moveSamples(&flow, worker);
    };
    pool.run((count + RingsPerChunk - 1) / RingsPerChunk, moveChunk);
    leaveTotalQueryAtLastRingPoint();
}

// The total query's plugs are left as the rings' motions through them would leave them: at the
// last point the last ring that moved asked for.
void NVortexSet::leaveTotalQueryAtLastRingPoint() {
    for (auto it = moving_.rbegin(); it != moving_.rend(); ++it)
        if (it->ring->asksTheFlow()) {
            ptotal_->setPnt3d(it->ring->lastFlowPoint());
            rlogTotal_->update();
            return;
        }
}

void NVortexSet::updateDescendants(const char* typeName) {
    std::vector<DagNode*>& nodes = stepped_;
    collectDescendantsByType(this, typeName, nodes);
    for (DagNode* node : nodes)
        if (node->plug("update")) node->update("update");
}

void NVortexSet::restartAnimation() {
    // A set without its plugs steps nothing, and restarts nothing either.
    if (!plugsReady()) return;
    const AnimationStep::Kind kind = AnimationStep::of(f_->getInt(), fPrev_->getInt());
    if (kind == AnimationStep::Kind::Ordinary) return;
    // A rewind removes every free ring, so that playback restarts from a scene without free
    // rings. A restart, without a run in between, keeps the rings the user placed; those the
    // emitters made go, as the emitters make them again.
    deleteDirectRings(kind == AnimationStep::Kind::Rewind);
    std::vector<DagNode*>& controls = stepped_;
    collectDescendantsByType(this, "CurrentControl", controls);
    for (DagNode* control : controls) control->restartAnimation();
    storeNodeList();
    nodeList_->clearDirty();
}

void NVortexSet::afterReading() {
    if (!plugsReady()) return;
    octree_->markDirty();
    octree_->setDirty();
}

// "fPrev" keeps the frame before this step until the step is over: the rings, controls and
// checkpoints stepped here tell a restart from an ordinary step at frame 0 by it.
void NVortexSet::update() {
    forgetSoundSources();
    stepDirectRings();
    storeNodeList();
    nodeList_->clearDirty();
    updateDescendants("CurrentControl");
    updateDescendants("RingCheckpoint");
    fPrev_->setInt(f_->getInt());
    plug("update")->setSignal();
}

void NVortexSet::draw() {
    renderIn_->getInt();
    pushPickName();
    if (renderOctree_->getBool())
        if (const TwistOctree* octree = static_cast<const TwistOctree*>(octree_->data())) octree->draw();
    for (DagNode* child : children())
        if (child->plug("renderOut")) child->update("renderOut");
    popPickName();
    plug("renderOut")->setSignal();
}
