#pragma once

#include "graph/DagNode.h"
#include "math/BBox3d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "vortex/FieldCacheFill.h"
#include "vortex/FrozenSetField.h"
#include "vortex/FieldSnapshot.h"
#include "vortex/FieldSources.h"
#include "vortex/PlugOctree.h"

#include <list>
#include <vector>

class NVortexRing;

// The one node through which the scene's velocity field is asked for (":VortexSet0"). It sums
// its sources' twists at a point (direct query "p"/"rlog"), keeps that sum on a sparse lattice
// around every place the field will be asked for (the cache "octree", rebuilt once per frame),
// answers cached, obstacle-blended and turbulent queries with their one-step Jacobians, and
// once per frame steps and retires the vortex rings that are its direct children.
//
// A source's twist counts in a sum only where it is finite: one that is not is left out there,
// and named once in a Warning line. A cell size that lays no lattice leaves the set without a
// cache: every cached query is then summed directly.
//
// All state is in plugs; the members only remember where the plugs and the sources are, so a
// query looks no name up.
class NVortexSet : public DagNode {
public:
    static constexpr int id = 46;
    static const String& staticTypeName();  // "VortexSet"
    static DagNode* create();

    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    using DagNode::update;

    void connectDefaults();

    // Queries.
    void computeRlog();
    void computeRlogOctree();
    void computeRlogTotal();
    void computeRlogNoisy();
    void computeJacobian(Plug* jacobian, Plug* point, Plug* value, TwistLog (NVortexSet::*field)(const Pnt3d&));
    // The cached, total and noisy queries as they stand now, for any thread to ask while the
    // scene holds still (the cache laid first, every source taken as it is); null when a source
    // can only be asked through its plugs. The answer is the set's own and is made again at each
    // call: take it once per step, after the field last changed.
    const FrozenSetField* freezeField();

    // Field cache.
    void computeBBoxSmoke();
    void computeBBoxSmokeGPU();
    void computeBBoxRings();
    void computeBBoxNoise();
    void computeBBoxOctree();
    void buildOctree();
    // Whether the last rebuild laid the cache over part of the scene only (the scene too wide
    // for a lattice of its cell size, or rings left out of it): places off the lattice then take
    // the direct sum.
    bool cacheCoversPartOnly() const { return cachePartial_; }
    // Insert the leaves around sample sites (and, with offsetsToo, as for particles, around their
    // three Jacobian offsets); the leaves created are filled once every site is in
    // (fillNewLeaves).
    void sampleOctreeAtSites(TwistOctree& octree, const std::vector<Pnt3d>& points, bool offsetsToo);

    // Per-frame step.
    void update();
    // A fresh start starts from the rings the user placed: without the rings the emitters made,
    // and after a run (a rewind) without any free ring or ring in flight. Rings that emitters
    // make in that step come after this.
    void restartAnimation() override;
    // A scene file keeps no field cache: a set read from one lays it again at its first use.
    void afterReading() override;
    void draw();

    // The summed sources: direct "VortexRing" children, then "CurrentControl" descendants,
    // then every "Wind" node of the scene.
    void collectNodeList(std::vector<DagNode*>& nodes);

private:
    void cachePlugs();
    // Whether every plug of the set is there (a damaged scene file may lack some).
    bool plugsReady();
    void computeNodeList();
    void storeNodeList();
    // The sources, brought up to date with the scene first.
    const FieldSources& sources();
    // The fields of the four queries at a point, without their plugs.
    TwistLog directSum(const Pnt3d& x);
    TwistLog interpolate(const Pnt3d& x);
    TwistLog totalAt(const Pnt3d& x);
    TwistLog totalAt(const Pnt3d& x, const FieldSources& sources);
    TwistLog noisyAt(const Pnt3d& x);
    // A source whose twist a sum left out: named once, until it is summed soundly again.
    void leaveOut(DagNode* source);
    // Once a step: the sources summed soundly since the last one may be named again.
    void forgetSoundSources();
    // Whether cells of that size can lay a lattice: positive and finite.
    static bool laysLattice(double cellSize);
    // Whether the lattice laid has a spacing along each axis, so that points can be found on it.
    static bool spacedOnEveryAxis(const TwistOctree& octree);
    // The cache's lattice laid afresh, or none when the cell size lays none.
    bool layLattice(TwistOctree& octree, const BBox3d& box, double resolution);
    // The first obstacle's own field and the cached one blended by its weight e, or the cached
    // field alone where the obstacle's own is not finite.
    TwistLog blendObstacle(const FieldSources::Obstacle& obstacle, const TwistLog& own, const TwistLog& cached, double e);
    // The first obstacle's proximity weight at x.
    static double obstacleWeight(const FieldSources::Obstacle& obstacle, const Pnt3d& x);
    static const FrozenSourceField* frozenFieldOf(DagNode* node);
    static void storeJacobian(Plug* jacobian, const Pnt3d moved[4]);
    void computeParticleBox(Plug* list, Plug* box);
    // Positions of a plug whose value is a list of placed records; nothing for a plug that is
    // absent or of another kind.
    void collectSites(Plug* list, std::vector<Pnt3d>& sites);
    // Why the cache leaves a ring out: motion samples that are not all finite, or that span more
    // than its widest lattice; the ring's field still counts in the direct sum where it is finite.
    enum class RingFit { Held, NotFinite, TooWide };
    static RingFit ringFitOf(const std::vector<Pnt3d>& motionSamples, double cellSize);
    // The motion samples of every ring the cache holds; those it leaves out go to leftOut_.
    void collectRingSamples(std::vector<Pnt3d>& samples);
    // One Warning line for each ring left out, said again only after the ring was held in between.
    void reportLeftOutRings();
    // An emitter's ring flung wider than the lattice, named by its emitter: once for all its
    // rings, until one of them retires without having been flung (retiring).
    void tellFlungRing(DagNode* ring, DagNode* emitter);
    // The first wind of the scene that blows so hard that it takes what it reaches beyond the
    // widest lattice in one step, into flingingWind_; the others' cases end.
    void lookForFlingingWind();
    // Whether such a wind was found; if so it is named, once for as long as it flings, as the
    // cause of what the cache would tell of its cell size or of flung rings.
    bool tellFlingingWind();
    void retiring(DagNode* ring);
    // The direct sum at every leaf created since the lattice was laid: the sources copied into a
    // snapshot once, the leaves summed on every thread; a source that cannot be copied is asked
    // through its plugs, leaf by leaf, on this thread.
    void fillNewLeaves(const TwistOctree& octree);
    // Calls visit(sites, offsetsToo) for each group of sample sites, in the order they are sampled;
    // the rings' are those the last rebuild gathered.
    template <class Visit>
    void forEachSiteGroup(Visit&& visit);
    // The box the lattice is laid over: the sample sites' box, or, where that is too wide for a
    // lattice of the cell size, the widest lattice about the sites' median.
    BBox3d latticeBox(const BBox3d& box, double resolution);
    // The direct sum's sources copied into snapshot; those that cannot be copied are left as
    // columns, listed in asked, to be asked through their plugs.
    void copyDirectSources(FieldSnapshot& snapshot, std::vector<FieldSources::Source>& asked);
    void keepNewLeaves(TwistOctree::Leaf* const leaves[8], const Pnt3d& first, const Pnt3d& last);
    void placeNewLeaves(const TwistOctree& octree);
    void deleteDirectRings(bool placedOnesToo);
    void stepDirectRings();
    static bool ringsStepApart(const std::vector<DagNode*>& rings);
    void stepRingsTogether(const std::vector<DagNode*>& rings, int f, int previous);
    // The motion stage of every ring in moving_.
    void moveRings(bool cacheLaid);
    void leaveTotalQueryAtLastRingPoint();
    void updateDescendants(const char* typeName);

    Plug* renderIn_ = nullptr;
    Plug* f_ = nullptr;
    Plug* dt_ = nullptr;
    Plug* fPrev_ = nullptr;
    Plug* p_ = nullptr;
    Plug* poctree_ = nullptr;
    Plug* ptotal_ = nullptr;
    Plug* pnoisy_ = nullptr;
    Plug* rlog_ = nullptr;
    Plug* rlogOctree_ = nullptr;
    Plug* rlogTotal_ = nullptr;
    Plug* rlogNoisy_ = nullptr;
    Plug* jac_ = nullptr;
    Plug* jacOctree_ = nullptr;
    Plug* jacTotal_ = nullptr;
    Plug* jacNoisy_ = nullptr;
    Plug* sp_ = nullptr;
    Plug* spGPU_ = nullptr;
    Plug* bboxRings_ = nullptr;
    Plug* bboxSmoke_ = nullptr;
    Plug* bboxSmokeGPU_ = nullptr;
    Plug* bboxNoise_ = nullptr;
    Plug* bboxOctree_ = nullptr;
    Plug* octree_ = nullptr;
    Plug* nodeList_ = nullptr;
    Plug* renderOctree_ = nullptr;
    Plug* octreeResolution_ = nullptr;
    bool plugsReady_ = false;

    FieldSources sources_;
    unsigned nodeListBuilds_ = 0;
    // Working space of the per-frame searches, kept from frame to frame: the nodes a step walks
    // (rings, then controls, then checkpoints), the nodes a box or the cache reads, the node list.
    std::vector<DagNode*> stepped_;
    // The rings of this frame's step that move, with their "update" plugs.
    struct MovingRing {
        NVortexRing* ring;
        Plug* update;
    };
    std::vector<MovingRing> moving_;
    std::vector<FrozenSetField::Scratch> ringScratch_;
    std::vector<DagNode*> found_;
    std::vector<DagNode*> listed_;
    std::vector<Pnt3d> sites_;
    // The motion samples of the rings the cache holds, gathered once a rebuild.
    std::vector<Pnt3d> ringSites_;
    std::vector<TwistOctree::Leaf*> newLeaves_;
    std::vector<Pnt3d> newPositions_;  // theirs (lattice points until placed), kept while the leaves are at hand
    // The cells around each site being sampled: its own, then (for particles) those of its
    // offsets that lie in other cells.
    std::vector<TwistOctree::Span> siteCells_;
    TwistOctree::CornerCache corners_;
    FieldSnapshot snapshot_;
    std::vector<FieldSources::Source> askedThroughPlugs_;
    std::vector<TwistLog> columnValues_;
    FieldCacheFill fill_;
    FrozenSetField frozen_;
    bool cachePartial_ = false;
    bool cacheTooWide_ = false;
    bool cacheMissing_ = false;
    bool cacheUnlaid_ = false;
    // The serial numbers of the sources left out since the last step, and of those named before;
    // which kinds of source were summed meanwhile (a source is sound again only if its kind was).
    std::vector<unsigned long long> leftOutNow_;
    std::vector<unsigned long long> leftOutBefore_;
    bool summedDirect_ = false;
    bool summedTurbulence_ = false;
    bool summedObstacle_ = false;
    struct LeftOutRing {
        DagNode* ring;
        RingFit fit;
    };
    std::vector<LeftOutRing> leftOut_;
    // The serial numbers of the rings left out at the last look: their warnings are forgotten
    // once they are held.
    std::vector<unsigned long long> wereLeftOut_;
    // Whether rings spanning wider than the lattice were named since none last did.
    bool toldRingsTooWide_ = false;
    // The serial numbers, in order, of the emitters' rings still in the set that spanned wider
    // than the lattice at some look; and the room their next list is gathered in.
    std::vector<unsigned long long> flungRings_, stillFlung_;
    // The wind that blows beyond the widest lattice in one step, looked for once a rebuild, and
    // how it blows.
    DagNode* flingingWind_ = nullptr;
    Vec3d windBlows_;
    // The direct sum beyond a partial cache, as the frozen field asks it.
    FieldSnapshot beyondCache_;
    std::vector<FieldSources::Source> beyondAsked_;
    std::vector<double> medianScratch_;
};
