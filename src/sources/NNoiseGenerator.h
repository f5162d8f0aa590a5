#pragma once

#include "graph/NShape.h"
#include "sources/NoiseField.h"
#include "sources/PlugNoiseVortices.h"
#include "sources/PlugOctreeNoise.h"
#include "vortex/FieldSnapshotSource.h"

#include <cstdint>

struct BBox3d;

// Small, short-lived vortices spawned every "mod" frames in the unit cube about the node's
// frame, carried and turned by the total field of ":VortexSet0" while they live. "p" -> "rlog"
// answers their field through an octree index rebuilt after every step.
class NNoiseGenerator : public NShape, public FieldSnapshotSource {
public:
    static constexpr int id = 62;
    static const String& staticTypeName();  // "Noise"
    static DagNode* create();

    // The spawns' own generator, shared by every noise node so that a replay from frame 0
    // spawns the same vortices: one draw, 0 .. 32767.
    static int nextNoiseDraw();
    static void resetNoiseSeed() { noiseSeed_ = 0; }

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;

    // The field of the vortices as they stand, read through the index without plugs.
    bool appendToSnapshot(FieldSnapshot& snapshot) override;

private:
    // The plugs the field reads, found on first use; null where a damaged file lacks one.
    struct FieldPlugs {
        Plug* p = nullptr;
        Plug* rlog = nullptr;
        Plug* bbox = nullptr;
        Plug* octree = nullptr;
        Plug* strength = nullptr;
        Plug* ttb = nullptr;
        Plug* ttl = nullptr;
        Plug* ttd = nullptr;
        bool complete() const { return p && rlog && bbox && octree && strength && ttb && ttl && ttd; }
    };
    const FieldPlugs& fieldPlugs();
    // field_ brought up to date with the plugs.
    void refreshField();

    PlugNoiseVortices::Vortices& vortices();
    PlugOctreeNoise::Index& vortexIndex();
    void step();
    void spawn();
    double searchRadius();
    bool layIndex(PlugOctreeNoise::Index& octree, const BBox3d& box, double radius);
    void advect(int fPrev, int f);
    void forgetInIndex(const NoiseVortex* vortex);
    void rebuildIndex();
    void computeBBox();
    void computeRlog();
    void draw();

    static uint32_t noiseSeed_;

    FieldPlugs fieldPlugs_;
    bool fieldPlugsFound_ = false;
    NoiseField field_;
    std::vector<PlugOctreeNoise::Index::Leaf*> reached_;
};
