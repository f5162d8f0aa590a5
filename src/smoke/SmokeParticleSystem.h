#pragma once

#include "graph/DagNode.h"
#include "math/Mat4d.h"
#include "smoke/LookTable.h"
#include "smoke/ParticleListPlug.h"
#include "smoke/SmokeParticle.h"
#include "smoke/SplatBatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SplatTextureTable;

// What every particle system does with its list, once per frame and when drawn: age the
// particles and remove the dead ones and those inside the obstacle, start the fade of thin ones,
// empty the list where the animation starts afresh (AnimationStep), move and deform
// them in the field, split the stretched ones, shadow them along the light, and draw them as
// depth-sorted, blended splats or as ellipsoids. A particle system class states only its
// differences: its type, the defaults of its plugs, how it asks the field, whose looks its
// particles wear and a few drawing choices.
//
// All state is in plugs; the node only remembers where they are.
class SmokeParticleSystem : public DagNode {
public:
    void init() override;
    void compute(Plug* plug) override;

    // ":Clock0".f, the parent's render mode, ":VortexSet0".signal and .octree, as far as they exist.
    void connectDefaults();

    // The frame step: ageing and culling, rewind, advection, splitting and shading.
    void step();
    void ageAndCull();
    void resetOnRewind();
    void splitStretched();
    void shade();
    void render();
    void sortByEyeDistance();
    // The point the pictures drawn from now on are seen from, in place of "eye" (the render
    // window's camera, for one picture), until lookFromEye: "eye" itself is left as it is,
    // which the default scene links to the viewport's camera.
    void lookFrom(const Pnt3d& eye) { pictureEye_ = eye; }
    void lookFromEye() { pictureEye_.reset(); }
    static void drawEllipsoid(const SmokeParticle& particle, double ttb, double ttl, double ttd);
    // The right-handed frame that maps the unit sphere onto the ellipsoid of a shape (its axes
    // sqrt(3 |eigenvalue|) long), without translation; false when the shape cannot be decomposed.
    static bool ellipsoidFrame(const Mat3d& shape, Mat4d& frame);

    // The splats with some alpha that the node's passes have drawn since it was made: neither a
    // picking pass nor a pass of ellipsoids draws any.
    std::uint64_t splatsDrawn() const { return splatsDrawn_; }

    // The node's list; null when the node (read from a damaged file) has no usable "sp".
    SmokeParticleList* particles();

    // Scene files keep of each particle only its position, shape and age; its mass, its
    // emitter's key and its recorded velocity travel beside the list, in "spMass", "spKey" and
    // "spVelocity", in list order.
    void beforeWriting() override;
    // A particle whose mass the file does not hold (a file from before masses were kept) gets
    // the density of new smoke: that of a particle of the node's "size" and an emitter's
    // default mass. One whose key the file does not hold keeps key 0. What the file does not
    // hold of the look (the shadowing, and the speeds of a file from before they were kept) is
    // worked out again before the next drawing.
    void afterReading() override;

protected:
    struct Defaults {
        double ttl;
        double ttd;
        bool split;
        double transparency;
        Plug::Creator listCreator;
        // Whether the node keeps its particle count in "nbParticles".
        bool countsParticles;
    };

    // The plugs every step and pass reads, looked up once.
    struct Plugs {
        Plug* renderIn = nullptr;
        Plug* renderOut = nullptr;
        Plug* f = nullptr;
        Plug* fPrev = nullptr;
        Plug* update = nullptr;
        Plug* vortexSet = nullptr;
        Plug* eye = nullptr;
        Plug* light = nullptr;
        Plug* ttb = nullptr;
        Plug* ttl = nullptr;
        Plug* ttd = nullptr;
        Plug* maxStretch = nullptr;
        Plug* minDensity = nullptr;
        Plug* minMass = nullptr;
        Plug* renderEllipse = nullptr;
        Plug* split = nullptr;
        Plug* shaded = nullptr;
        Plug* size = nullptr;
        Plug* transparency = nullptr;
        Plug* rescaleTex = nullptr;
        Plug* dat = nullptr;
        Plug* bbox = nullptr;
        Plug* nbParticles = nullptr;  // only where the class counts its particles
        Plug* octree = nullptr;       // the vortex set's field cache, where the node has one
        ParticleListPlug* sp = nullptr;
    };

    virtual Defaults defaults() const = 0;
    // Moves the particles through the field for one time step (advection).
    virtual void advect() = 0;
    // Records each particle's velocity in the field where it stands, as advect records it (and
    // where it records it).
    virtual void recordVelocities() = 0;
    // Whether the shading pass of a final render is timed into the root's "shadingTime".
    virtual bool timesShading() const = 0;
    virtual SplatTextureTable& splatTextures() = 0;
    // The looks of the emitters whose keys the particles carry.
    virtual void gatherLooks(LookTable& looks) = 0;
    // Whether the splats may accumulate their alpha in the destination.
    virtual bool blendsAlphaSeparately() const = 0;

    // The plugs, or null while any that the node needs is missing or of another type.
    const Plugs* plugs();
    // ":Clock0".dt as a finite number (0 without a clock).
    static double clockStep();

private:
    // Where the pictures are seen from: lookFrom's point, else "eye".
    Pnt3d eye(const Plugs& p) const { return pictureEye_ ? *pictureEye_ : p.eye->getPnt3d(); }
    void computeBBox();
    void drawSplats(const Plugs& p, SmokeParticleList& list);
    // The look of particles read from a file: their shadowing and velocities, which a scene
    // file does not keep.
    void restoreLook();
    bool restoreVelocities(Plug* velocities, SmokeParticleList& list);
    // One "Warning: " line for records the file kept beside the list that a load does not use.
    void warnUnusedRecords(const std::string& held, std::size_t particles, const char* outcome);

    Plugs plugs_;
    std::optional<Pnt3d> pictureEye_;
    SplatBatch splats_;
    bool plugsLooked_ = false;
    bool plugsUsable_ = false;
    // Set by a load, until the look is worked out again or a step does it.
    bool lookToRestore_ = false;
    // Whether the last load set the velocities from the file.
    bool velocitiesRestored_ = false;
    std::uint64_t splatsDrawn_ = 0;
    // Per particle of the list being culled: whether it stays.
    std::vector<unsigned char> survives_;
};
