#pragma once

#include "graph/NShape.h"
#include "math/Mat3d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "vortex/FreezableSource.h"
#include "vortex/ObstacleField.h"
#include "vortex/PlugObstacleVortex.h"
#include "vortex/PlugOctreeVortex.h"

#include <cstddef>
#include <vector>

class MatMNd;
struct BBox3d;
struct MeshData;

// A solid, closed mesh standing in the flow. A layer of boundary vortices just under its surface
// is solved every frame, through a precomputed boundary matrix, so that the flow at the surface
// samples vanishes; where they grow strong they shed free vortices into the flow. "p" -> "rlog"
// answers the field of all these vortices, which the vortex set blends into its total field.
//
// The boundary matrix is computed on demand ("v2vComputed", for the "bakeobstacle" command),
// read from the ".mat" file named by "matrixfile" ("v2vLoaded") and turned into the world frame
// ("v2vTreated") behind a progress dialog.
//
// Every value a user or a file can give is survived: point counts and the vortex index are
// bounded, and what persists between frames (shed vortices, boundary strengths) stays finite.
class NObstacle : public NShape, public FreezableSource {
public:
    static constexpr int id = 63;
    static const String& staticTypeName();  // "Obstacle"
    static DagNode* create();

    // The most points one sampling of the surface may give, the most shed vortices kept and the
    // most entries of the vortex index.
    static constexpr std::size_t MaxSurfacePoints = 100000;
    static constexpr std::size_t MaxShedVortices = 20000;
    static constexpr std::size_t MaxIndexEntries = std::size_t(1) << 24;

    ~NObstacle() override;

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    const FrozenSourceField* freezeField() override;

private:
    void connectDefaults();
    // The plugs are looked up once; a node read from a damaged scene file that lacks one, or
    // holds one of another type, computes nothing.
    bool plugsReady();
    void cachePlugs();

    // Geometry.
    void computeMesh();
    void computeSurfacePoints(Plug* out, Plug* resolution, double depth);
    void computeNormals();
    void computeWorldPoints(Plug* local, Plug* world);
    void computeWorldNormals();
    void computeInverse();
    // The surface sampling count n as asked ("sampleResolution", "centerResolution"), at least 1.
    static unsigned resolutionOf(Plug* resolution);
    bool fitsSampling(const MeshData& mesh, unsigned n, Plug* resolution);

    // The boundary matrix.
    void computeV2v();
    void loadMatrix();
    void placeMatrix();
    // Marks the file's matrix for reading again when the counts of samples or centres differ
    // from those it was last read for.
    void readMatrixAgainForANewSurface();

    // The field and its index.
    void computeSlog();
    void computeBBox();
    void computeGrid();
    void computeRlog();
    void computeRlogObstacle();
    void computeRlogOvortices();
    // The field of the boundary vortices and that of the shed vortices at x.
    TwistLog boundaryFieldAt(const Pnt3d& x);
    TwistLog shedFieldAt(const Pnt3d& x);

    // The per-frame step.
    void update();
    void reportUnusableSettings();
    void advectShed(double dt);
    void shed(double dt, double radius);
    void prune();
    void solveBoundary();

    void draw();

    // "radius" where it can weigh anything: a positive finite number, else 0 (no influence).
    double influenceRadius();
    const MeshData& meshValue();
    MatMNd& matrixOf(Plug* plug);
    const BBox3d& boxValue();
    PlugObstacleVortex::Vortices& shedVortices();

    Plug* sel_ = nullptr;
    Plug* renderIn_ = nullptr;
    Plug* renderOut_ = nullptr;
    Plug* f_ = nullptr;
    Plug* fPrev_ = nullptr;
    Plug* dt_ = nullptr;
    Plug* update_ = nullptr;
    Plug* matParent_ = nullptr;
    Plug* imatParent_ = nullptr;
    Plug* radius_ = nullptr;
    Plug* centerDepth_ = nullptr;
    Plug* centerResolution_ = nullptr;
    Plug* sampleResolution_ = nullptr;
    Plug* meshfile_ = nullptr;
    Plug* matrixfile_ = nullptr;
    Plug* displayData_ = nullptr;
    Plug* isFlatShaded_ = nullptr;
    Plug* p_ = nullptr;
    Plug* rlog_ = nullptr;
    Plug* pobstacle_ = nullptr;
    Plug* rlogObstacle_ = nullptr;
    Plug* povortices_ = nullptr;
    Plug* rlogOvortices_ = nullptr;
    Plug* v2vComputed_ = nullptr;
    Plug* v2vLoaded_ = nullptr;
    Plug* v2vTreated_ = nullptr;
    Plug* mesh_ = nullptr;
    Plug* bbox_ = nullptr;
    Plug* grid_ = nullptr;
    Plug* ovortex_ = nullptr;
    Plug* stickiness_ = nullptr;
    Plug* scale_ = nullptr;
    Plug* safeZone_ = nullptr;
    Plug* smoothZone_ = nullptr;
    Plug* cnormals_ = nullptr;
    Plug* ssamples_ = nullptr;
    Plug* ccenters_ = nullptr;
    Plug* cnormalsWorld_ = nullptr;
    Plug* ssamplesWorld_ = nullptr;
    Plug* ccentersWorld_ = nullptr;
    Plug* svorticesWorld_ = nullptr;
    Plug* slogWorld_ = nullptr;
    Plug* detachAbove_ = nullptr;
    Plug* maxStretch_ = nullptr;
    bool plugsCached_ = false;
    bool plugsComplete_ = false;
    // The counts of samples and centres the matrix file was last read for.
    std::size_t matrixReadForSamples_ = 0;
    std::size_t matrixReadForCentres_ = 0;
    bool matrixRead_ = false;

    // Scratch of the computations, kept so that a frame allocates nothing once they have grown.
    std::vector<Pnt3d> points_;
    std::vector<Vec3d> vectors_;
    std::vector<TwistLog> twists_;
    std::vector<double> rhs_;
    std::vector<double> solved_;
    std::vector<VortexIndex::Leaf*> leaves_;
    // The field as the last freezeField took it.
    ObstacleField frozen_;
};
