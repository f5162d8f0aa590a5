#include "vortex/NObstacle.h"

#include "commands/MatrixFile.h"
#include "commands/WindowProgress.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBBox3d.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugMat3d.h"
#include "graph/PlugMat4d.h"
#include "graph/PlugPnt3d.h"
#include "graph/PlugPnt3dArray.h"
#include "graph/PlugSignal.h"
#include "graph/PlugString.h"
#include "graph/PlugTwistLog.h"
#include "graph/PlugTwistLogArray.h"
#include "graph/PlugVec3dArray.h"
#include "math/BBox3d.h"
#include "math/MatMNd.h"
#include "math/OctreeLattice.h"
#include "math/PseudoInverse.h"
#include "scene/AnimationStep.h"
#include "scene/GlyphDrawing.h"
#include "scene/MeshData.h"
#include "scene/MeshFile.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "scene/PlugMesh.h"
#include "vortex/BoundaryMatrix.h"
#include "vortex/ObstacleField.h"
#include "vortex/PlugMatMNd.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

namespace {

// Below this sum of squared velocities at the samples the flow counts as still and the boundary
// vortices rest.
constexpr double StillFlow = 1e-8;
// The squared length below which a shed vortex draws no stroke, and the stroke's length.
constexpr double StrokeThreshold2 = 0.0001;
constexpr double StrokeLength = 0.1;

bool finite(const Pnt3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const Vec3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const Mat4d& m) {
    for (double e : m.m)
        if (!std::isfinite(e)) return false;
    return true;
}

template <class T>
bool allFinite(const std::vector<T>& items) {
    for (const T& item : items)
        if (!finite(item)) return false;
    return true;
}

// The twist of a rotation vector s placed at c: at x it moves with s x (x - c).
TwistLog twistOf(const Vec3d& s, const Pnt3d& c) { return TwistLog(s, cross(c, s)); }

// The number of points a sampling at n gives: per triangle, per edge, per vertex.
double samplingCount(const MeshData& mesh, unsigned n) {
    const double triangles = double(mesh.triangles.size() / 3);
    const double edges = double(mesh.edges.size());
    const double vertices = double(mesh.vertices.size());
    if (n < 2) return vertices;
    const double m = double(n);
    return triangles * (m - 1.0) * (m - 2.0) / 2.0 + edges * (m - 1.0) + vertices;
}

void reportError(const std::string& text) { std::cerr << "Error: " << text << std::endl; }

}  // namespace

const String& NObstacle::staticTypeName() {
    static const String name("Obstacle");
    return name;
}

DagNode* NObstacle::create() { return new NObstacle(); }

NObstacle::~NObstacle() = default;

void NObstacle::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    AnimationStep::addPreviousFrame(block);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addSignal("update", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    block->addDouble(1.0, 0.0, DoubleBound, "radius", true, true);
    block->addDouble(0.0001, 0.0, DoubleBound, "centerDepth", true, true);
    block->addInt(4, 1, IntBound, "centerResolution", true, true);
    block->addInt(6, 1, IntBound, "sampleResolution", true, true);
    block->addString("./obstacle.obs", "meshfile", true, true);
    block->addString("./obstacle1.0_4x6.mat", "matrixfile", true, true);
    block->addBool(false, "displayData", true, true);
    block->addBool(true, "isFlatShaded", true, true);
    block->addPnt3d(Pnt3d::zero(), "p", false, true);
    block->addTwistLog(TwistLog::zero(), "rlog", false, true);
    block->addPnt3d(Pnt3d::zero(), "pobstacle", false, true);
    block->addTwistLog(TwistLog::zero(), "rlogObstacle", false, true);
    block->addPnt3d(Pnt3d::zero(), "povortices", false, true);
    block->addTwistLog(TwistLog::zero(), "rlogOvortices", false, true);
    for (const char* matrix : {"v2vComputed", "v2vLoaded", "v2vTreated"}) {
        Plug* plug = PlugMatMNd::create(block);
        if (!block->addPlug(plug, matrix, false, false)) delete plug;
    }
    const struct {
        Plug* (*create)(DataBlock*);
        const char* name;
    } owned[] = {{PlugMesh::create, "mesh"},
                 {PlugBBox3d::create, "bbox"},
                 {PlugOctreeVortex::create, "grid"},
                 {PlugObstacleVortex::create, "ovortex"}};
    for (const auto& o : owned) {
        Plug* plug = o.create(block);
        if (!block->addPlug(plug, o.name, false, true)) delete plug;
    }
    block->addDouble(1.0, 0.0, DoubleBound, "stickiness", true, true);
    block->addDouble(0.1, 0.0, DoubleBound, "scale", true, true);
    block->addDouble(0.01, 0.0, DoubleBound, "safeZone", true, true);
    block->addDouble(0.01, 0.0, DoubleBound, "smoothZone", true, true);
    block->addVec3dArray(0, Vec3d(), "cnormals", false, true);
    block->addPnt3dArray(0, Pnt3d::zero(), "ssamples", false, true);
    block->addPnt3dArray(0, Pnt3d::zero(), "ccenters", false, true);
    block->addVec3dArray(0, Vec3d(), "cnormalsWorld", false, true);
    block->addPnt3dArray(0, Pnt3d::zero(), "ssamplesWorld", false, true);
    block->addPnt3dArray(0, Pnt3d::zero(), "ccentersWorld", false, false);
    block->addVec3dArray(0, Vec3d(), "svorticesWorld", false, false);
    block->addTwistLogArray(0, TwistLog::zero(), "slogWorld", false, false);
    block->addDouble(20000.0, 0.0, DoubleBound, "detachAbove", true, true);
    block->addDouble(2.0, 0.0, DoubleBound, "maxStretch", true, true);

    block->affects("ccentersWorld", "bbox");
    block->affects("radius", "bbox");
    block->affects("bbox", "grid");
    block->affects("radius", "grid");
    block->affects("ccentersWorld", "grid");
    block->affects("mesh", "renderOut");
    block->affects("f", "update");
    block->affects("meshfile", "mesh");
    block->affects("mesh", "ssamples");
    block->affects("sampleResolution", "ssamples");
    block->affects("mesh", "cnormals");
    block->affects("centerResolution", "cnormals");
    block->affects("mesh", "ccenters");
    block->affects("centerDepth", "ccenters");
    block->affects("centerResolution", "ccenters");
    block->affects("matrixfile", "v2vLoaded");
    block->affects("v2vLoaded", "v2vTreated");
    block->affects("matParent", "v2vTreated");
    block->affects("matParent", "imatParent");
    block->affects("ssamples", "v2vComputed");
    block->affects("ccenters", "v2vComputed");
    block->affects("radius", "v2vComputed");
    block->affects("ssamples", "ssamplesWorld");
    block->affects("matParent", "ssamplesWorld");
    block->affects("cnormals", "cnormalsWorld");
    block->affects("matParent", "cnormalsWorld");
    block->affects("ccenters", "ccentersWorld");
    block->affects("matParent", "ccentersWorld");
    block->affects("svorticesWorld", "slogWorld");
    block->affects("ccentersWorld", "slogWorld");
    block->affects("ssamples", "rlog");
    block->affects("p", "rlog");
    block->affects("ssamples", "rlogOvortices");
    block->affects("slogWorld", "rlogObstacle");
    block->affects("pobstacle", "rlogObstacle");
    block->affects("povortices", "rlogOvortices");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"bbox", "ccenters", "ccentersWorld", "displayData", "dt", "imatParent",
                                 "isFlatShaded", "matParent", "ovortex", "sel", "ssamples", "svorticesWorld"},
                                "renderOut");
    block->readsWithoutDirtying({"rlogObstacle", "rlogOvortices"}, "rlog");
    block->readsWithoutDirtying({"bbox", "grid", "radius"}, "rlogObstacle");
    block->readsWithoutDirtying("ovortex", "rlogOvortices");
    block->readsWithoutDirtying({"ccenters", "ccentersWorld", "centerDepth", "cnormalsWorld", "detachAbove",
                                 "dt", "fPrev", "maxStretch", "ovortex", "radius", "rlogOvortices", "safeZone",
                                 "scale", "smoothZone", "ssamples", "ssamplesWorld", "stickiness", "svorticesWorld",
                                 "v2vTreated"},
                                "update");
    // The step keeps the frame it stepped, sheds, moves and prunes its free vortices, solves the
    // boundary strengths, and tells the readers of its field that it moved.
    block->computeWrites("update", {"fPrev", "ovortex", "p", "povortices", "svorticesWorld"});
    // Written by the vortex set before it reads "rlog".
    block->writtenBy(Plug::Writer::Queries, {"p"});
    block->readsWithoutDirtying({"ccenters", "ssamples"}, "v2vLoaded");
    block->readsWithoutDirtying("imatParent", "v2vTreated");
    connectDefaults();
}

void NObstacle::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep); }

void NObstacle::cachePlugs() {
    const struct {
        Plug** slot;
        const char* name;
        int typeId;
    } table[] = {
        {&sel_, "sel", PlugInt::id},
        {&renderIn_, "renderIn", PlugInt::id},
        {&renderOut_, "renderOut", PlugSignal::id},
        {&f_, "f", PlugInt::id},
        {&fPrev_, "fPrev", PlugInt::id},
        {&dt_, "dt", PlugDouble::id},
        {&update_, "update", PlugSignal::id},
        {&matParent_, "matParent", PlugMat4d::id},
        {&imatParent_, "imatParent", PlugMat4d::id},
        {&radius_, "radius", PlugDouble::id},
        {&centerDepth_, "centerDepth", PlugDouble::id},
        {&centerResolution_, "centerResolution", PlugInt::id},
        {&sampleResolution_, "sampleResolution", PlugInt::id},
        {&meshfile_, "meshfile", PlugString::id},
        {&matrixfile_, "matrixfile", PlugString::id},
        {&displayData_, "displayData", PlugBool::id},
        {&isFlatShaded_, "isFlatShaded", PlugBool::id},
        {&p_, "p", PlugPnt3d::id},
        {&rlog_, "rlog", PlugTwistLog::id},
        {&pobstacle_, "pobstacle", PlugPnt3d::id},
        {&rlogObstacle_, "rlogObstacle", PlugTwistLog::id},
        {&povortices_, "povortices", PlugPnt3d::id},
        {&rlogOvortices_, "rlogOvortices", PlugTwistLog::id},
        {&v2vComputed_, "v2vComputed", PlugMatMNd::id},
        {&v2vLoaded_, "v2vLoaded", PlugMatMNd::id},
        {&v2vTreated_, "v2vTreated", PlugMatMNd::id},
        {&mesh_, "mesh", PlugMesh::id},
        {&bbox_, "bbox", PlugBBox3d::id},
        {&grid_, "grid", PlugOctreeVortex::id},
        {&ovortex_, "ovortex", PlugObstacleVortex::id},
        {&stickiness_, "stickiness", PlugDouble::id},
        {&scale_, "scale", PlugDouble::id},
        {&safeZone_, "safeZone", PlugDouble::id},
        {&smoothZone_, "smoothZone", PlugDouble::id},
        {&cnormals_, "cnormals", PlugVec3dArray::id},
        {&ssamples_, "ssamples", PlugPnt3dArray::id},
        {&ccenters_, "ccenters", PlugPnt3dArray::id},
        {&cnormalsWorld_, "cnormalsWorld", PlugVec3dArray::id},
        {&ssamplesWorld_, "ssamplesWorld", PlugPnt3dArray::id},
        {&ccentersWorld_, "ccentersWorld", PlugPnt3dArray::id},
        {&svorticesWorld_, "svorticesWorld", PlugVec3dArray::id},
        {&slogWorld_, "slogWorld", PlugTwistLogArray::id},
        {&detachAbove_, "detachAbove", PlugDouble::id},
        {&maxStretch_, "maxStretch", PlugDouble::id},
    };
    plugsComplete_ = true;
    for (const auto& entry : table) {
        Plug* found = plug(entry.name);
        *entry.slot = found && found->typeId() == entry.typeId ? found : nullptr;
        if (*entry.slot == nullptr) plugsComplete_ = false;
    }
    plugsCached_ = true;
}

bool NObstacle::plugsReady() {
    if (!plugsCached_) cachePlugs();
    return plugsComplete_;
}

// The query plugs are told apart by address: the vortex set asks for them at every point.
void NObstacle::compute(Plug* plug) {
    if (!plugsReady()) return;
    if (plug == rlog_) return computeRlog();
    if (plug == rlogObstacle_) return computeRlogObstacle();
    if (plug == rlogOvortices_) return computeRlogOvortices();
    if (plug == renderOut_) return draw();
    if (plug == update_) return update();
    if (plug == grid_) return computeGrid();
    if (plug == bbox_) return computeBBox();
    if (plug == slogWorld_) return computeSlog();
    if (plug == mesh_) return computeMesh();
    if (plug == ssamples_) return computeSurfacePoints(ssamples_, sampleResolution_, 0.0);
    if (plug == ccenters_) return computeSurfacePoints(ccenters_, centerResolution_, centerDepth_->getDouble());
    if (plug == cnormals_) return computeNormals();
    if (plug == ssamplesWorld_) return computeWorldPoints(ssamples_, ssamplesWorld_);
    if (plug == ccentersWorld_) return computeWorldPoints(ccenters_, ccentersWorld_);
    if (plug == cnormalsWorld_) return computeWorldNormals();
    if (plug == imatParent_) return computeInverse();
    if (plug == v2vComputed_) return computeV2v();
    if (plug == v2vLoaded_) return loadMatrix();
    if (plug == v2vTreated_) return placeMatrix();
}

// ---- values ----------------------------------------------------------------------------------

double NObstacle::influenceRadius() {
    const double r = radius_->getDouble();
    return r > 0.0 && std::isfinite(r) ? r : 0.0;
}

const MeshData& NObstacle::meshValue() { return *static_cast<const MeshData*>(mesh_->data()); }

MatMNd& NObstacle::matrixOf(Plug* plug) { return *static_cast<MatMNd*>(plug->data()); }

const BBox3d& NObstacle::boxValue() { return *static_cast<const BBox3d*>(bbox_->data()); }

PlugObstacleVortex::Vortices& NObstacle::shedVortices() {
    return *static_cast<PlugObstacleVortex::Vortices*>(ovortex_->data());
}

// ---- geometry --------------------------------------------------------------------------------

void NObstacle::computeMesh() {
    // A file that cannot be read leaves the mesh as it was (the reader says why).
    readMeshFile(meshfile_->getString(), *static_cast<MeshData*>(mesh_->data()));
    mesh_->setSignal();
}

unsigned NObstacle::resolutionOf(Plug* resolution) { return unsigned(std::max(resolution->getInt(), 1)); }

bool NObstacle::fitsSampling(const MeshData& mesh, unsigned n, Plug* resolution) {
    const double count = samplingCount(mesh, n);
    if (count <= double(MaxSurfacePoints)) return true;
    reportError(std::string(path().c_str()) + "." + resolution->name().c_str() + " " + std::to_string(n) +
                " would spread " + std::to_string(count) + " points over the mesh, more than " +
                std::to_string(MaxSurfacePoints) + "; the obstacle has none.");
    return false;
}

// A point set that would not be finite (an absurd depth) is left empty, as is one too large.
void NObstacle::computeSurfacePoints(Plug* out, Plug* resolution, double depth) {
    const MeshData& mesh = meshValue();
    const unsigned n = resolutionOf(resolution);
    points_.clear();
    if (fitsSampling(mesh, n, resolution)) mesh.sampleOffsetSurface(points_, depth, n);
    if (!allFinite(points_)) points_.clear();
    out->setPnt3dArray(points_);
}

void NObstacle::computeNormals() {
    const MeshData& mesh = meshValue();
    const unsigned n = resolutionOf(centerResolution_);
    vectors_.clear();
    // The centres report a resolution that is too large; the normals follow them silently.
    if (samplingCount(mesh, n) <= double(MaxSurfacePoints)) mesh.sampleNormals(vectors_, n);
    if (!allFinite(vectors_)) vectors_.clear();
    cnormals_->setVec3dArray(vectors_);
}

// A frame that is not finite places nothing: the world sets stay empty until it is.
void NObstacle::computeWorldPoints(Plug* local, Plug* world) {
    const std::vector<Pnt3d>& in = local->getPnt3dArray();
    const Mat4d& m = matParent_->getMat4d();
    points_.clear();
    for (const Pnt3d& p : in) {
        Pnt3d q = p;
        m.apply(q);
        points_.push_back(q);
    }
    if (!allFinite(points_)) points_.clear();
    world->setPnt3dArray(points_);
}

void NObstacle::computeWorldNormals() {
    const std::vector<Vec3d>& in = cnormals_->getVec3dArray();
    const Mat4d& m = matParent_->getMat4d();
    vectors_.clear();
    for (const Vec3d& n : in) {
        Vec3d u = n;
        m.applyVector(u);
        vectors_.push_back(u);
    }
    if (!allFinite(vectors_)) vectors_.clear();
    cnormalsWorld_->setVec3dArray(vectors_);
}

// A frame without an inverse keeps the last inverse there was.
void NObstacle::computeInverse() {
    const Mat4d& m = matParent_->getMat4d();
    Mat4d inverse;
    if (m.tryInverse(inverse) && finite(inverse))
        imatParent_->setMat4d(inverse);
    else
        Mat4d::reportSingular();
}

// ---- the boundary matrix ---------------------------------------------------------------------

void NObstacle::computeV2v() {
    const std::vector<Pnt3d>& samples = ssamples_->getPnt3dArray();
    const std::vector<Pnt3d>& centres = ccenters_->getPnt3dArray();
    const double radius = influenceRadius();
    MatMNd& result = matrixOf(v2vComputed_);
    if (!BoundaryMatrix::computable(samples.size(), centres.size())) {
        reportError(std::string(path().c_str()) + ": the boundary matrix of " + std::to_string(samples.size()) +
                    " samples and " + std::to_string(centres.size()) + " centres is too large to compute.");
        result = MatMNd();
        v2vComputed_->setSignal();
        return;
    }
    MatMNd a;
    BoundaryMatrix::assemble(samples, centres, radius, a);
    std::cout << "Inverting " << a.rows() << "x" << a.cols() << " matrix..." << std::flush;
    pseudoInverse(a, result);
    std::cout << "done." << std::endl;
    v2vComputed_->setSignal();
}

// A file that is absent or unnamed changes nothing, silently; one that is damaged, or made for
// other samples and centres, is refused with the reason and the matrix held so far is kept.
// Read when the file's name, the samples or the centres change, never at every frame.
void NObstacle::loadMatrix() {
    const String& name = matrixfile_->getString();
    const std::size_t samples = ssamples_->getPnt3dArray().size();
    const std::size_t centres = ccenters_->getPnt3dArray().size();
    matrixReadForSamples_ = samples;
    matrixReadForCentres_ = centres;
    matrixRead_ = true;
    if (!name.empty()) {
        // The counts of a boundary matrix: three strength components per centre, three velocity
        // components per sample (within the int counts of a file, since the points are bounded).
        const MatrixFile::Shape fits{int(3 * centres), int(3 * samples)};
        MatMNd read;
        std::string error;
        const MatrixFile::Result result = MatrixFile::read(name.c_str(), read, error, &fits);
        // The 0 x 0 matrix baked for an obstacle without a surface fits it: nothing to solve.
        const bool fitsNoSurface = read.empty() && samples == 0 && centres == 0;
        if (result == MatrixFile::Result::Read && (!read.empty() || fitsNoSurface))
            matrixOf(v2vLoaded_) = std::move(read);
        else if (result != MatrixFile::Result::NotOpened)
            reportError(std::string(name.c_str()) + ": " + (error.empty() ? "the matrix is empty" : error) +
                        " (the obstacle has " + std::to_string(centres) + " centres and " +
                        std::to_string(samples) + " samples).");
    }
    v2vLoaded_->setSignal();
}

// A file is taken only when it fits the samples and centres, so it is read again whenever their
// counts change: one refused for a surface is taken as soon as the surface fits it. This is
// checked where the matrix is used rather than declared between the plugs, as the declarations
// of a loaded node are those its scene file holds, and older files do not hold this one.
void NObstacle::readMatrixAgainForANewSurface() {
    const std::size_t samples = ssamples_->getPnt3dArray().size();
    const std::size_t centres = ccenters_->getPnt3dArray().size();
    if (matrixRead_ && (samples != matrixReadForSamples_ || centres != matrixReadForCentres_)) {
        v2vLoaded_->markDirty();
        v2vLoaded_->setDirty();
    }
}

// Cancelling the dialog keeps the matrix placed before.
void NObstacle::placeMatrix() {
    const MatMNd& loaded = matrixOf(v2vLoaded_);
    const Mat4d m = matParent_->getMat4d();
    const Mat4d n = imatParent_->getMat4d();
    MatMNd& placed = matrixOf(v2vTreated_);
    if (loaded.empty()) {
        placed = MatMNd();
    } else {
        WindowProgress progress("Placing obstacle matrix...", "Abort", 2 * loaded.rows());
        BoundaryMatrix::place(loaded, m, n, placed, [&progress](int value) { return progress.advance(value); });
    }
    v2vTreated_->setSignal();
}

// ---- the field -------------------------------------------------------------------------------

void NObstacle::computeSlog() {
    const std::vector<Vec3d>& strengths = svorticesWorld_->getVec3dArray();
    const std::vector<Pnt3d>& centres = ccentersWorld_->getPnt3dArray();
    const std::size_t count = std::min(strengths.size(), centres.size());
    twists_.clear();
    for (std::size_t i = 0; i < count; ++i) twists_.push_back(ObstacleField::finiteOrZero(twistOf(strengths[i], centres[i])));
    slogWorld_->setTwistLogArray(twists_);
}

void NObstacle::computeBBox() {
    const std::vector<Pnt3d>& centres = ccentersWorld_->getPnt3dArray();
    BBox3d box;
    if (!centres.empty()) {
        box = BBox3d(centres.front(), centres.front());
        for (const Pnt3d& c : centres) box.unite(BBox3d(c, c));
        const double r = influenceRadius();
        box.lo -= Vec3d(r, r, r);
        box.hi += Vec3d(r, r, r);
    }
    bbox_->setData(&box);
}

void NObstacle::computeGrid() {
    VortexIndex& grid = *static_cast<VortexIndex*>(grid_->data());
    const BBox3d box = boxValue();
    const double radius = influenceRadius();
    grid.setGrid(box, 15);
    bool spans = radius > 0.0;
    for (int axis = 0; axis < 3; ++axis)
        spans = spans && std::isfinite(box.lo[axis]) && std::isfinite(box.hi[axis]) && box.hi[axis] - box.lo[axis] > 0.0;
    if (spans) {
        const std::vector<Pnt3d>& centres = ccentersWorld_->getPnt3dArray();
        std::size_t entries = 0;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            grid.touchSphere(centres[i], radius);
            leaves_.clear();
            grid.insertSphere(centres[i], radius, leaves_);
            entries += leaves_.size();
            if (entries > MaxIndexEntries) {
                reportError(std::string(path().c_str()) + ": the boundary vortices reach too far to be indexed; "
                            "the obstacle has no boundary field.");
                grid.setGrid(box, 15);
                break;
            }
            for (VortexIndex::Leaf* leaf : leaves_) leaf->value.push_back(unsigned(i));
        }
    }
    grid_->setSignal();
}

void NObstacle::computeRlogObstacle() { rlogObstacle_->setTwistLog(boundaryFieldAt(pobstacle_->getPnt3d())); }

TwistLog NObstacle::boundaryFieldAt(const Pnt3d& x) {
    ObstacleField field;
    field.box = boxValue();
    // The index and the strengths are only brought up to date for a point that may read them.
    if (field.box.contains(x)) {
        field.index = static_cast<const VortexIndex*>(grid_->data());
        field.twists = &slogWorld_->getTwistLogArray();
        field.centres = &ccentersWorld_->getPnt3dArray();
        field.radius = influenceRadius();
    }
    return field.boundaryAt(x);
}

void NObstacle::computeRlogOvortices() { rlogOvortices_->setTwistLog(shedFieldAt(povortices_->getPnt3d())); }

TwistLog NObstacle::shedFieldAt(const Pnt3d& x) {
    ObstacleField field;
    field.shed = &shedVortices();
    return field.shedAt(x);
}

// Both parts are asked directly, not through their own query plugs, which stay as they are.
void NObstacle::computeRlog() {
    const Pnt3d x = p_->getPnt3d();
    rlog_->setTwistLog(ObstacleField::finiteOrZero(boundaryFieldAt(x) + shedFieldAt(x)));
}

const FrozenSourceField* NObstacle::freezeField() {
    if (!plugsReady()) return nullptr;
    frozen_.box = boxValue();
    frozen_.index = static_cast<const VortexIndex*>(grid_->data());
    frozen_.twists = &slogWorld_->getTwistLogArray();
    frozen_.centres = &ccentersWorld_->getPnt3dArray();
    frozen_.radius = influenceRadius();
    frozen_.shed = &shedVortices();
    return &frozen_;
}

// ---- the per-frame step ----------------------------------------------------------------------

void NObstacle::update() {
    const int f = f_->getInt();
    const bool restarting = AnimationStep::startsAfresh(f, fPrev_->getInt());
    fPrev_->setInt(f);
    double dt = dt_->getDouble();
    if (!std::isfinite(dt)) dt = 0.0;
    // The world sets and the placed matrix, brought up to date (loading and placing the matrix
    // on the first step).
    ccentersWorld_->update();
    ssamplesWorld_->update();
    cnormalsWorld_->update();
    readMatrixAgainForANewSurface();
    v2vTreated_->update();
    reportUnusableSettings();
    const double radius = influenceRadius();

    advectShed(dt);
    // A restart sheds again from none.
    if (restarting)
        shedVortices().clear();
    else
        shed(dt, radius);
    prune();
    ovortex_->setSignal();
    solveBoundary();

    update_->setSignal();
    // The field moved while "p" and "povortices" may stand where they stood: the next query
    // there must not answer the field of the frame before.
    p_->setDirty();
    povortices_->setDirty();
}

// The settings that take the obstacle's hold on the flow away, each said when it goes out of what
// the obstacle can act at and again only once it came back and went out anew: a radius that is
// not finite gives its vortices no reach, and a zone that is not a number, or lies below every
// number, leaves no place near the mesh where the vortex set holds the field still. (A zone above
// every number holds it still everywhere, as any zone wide enough does.)
void NObstacle::reportUnusableSettings() {
    const double radius = radius_->getDouble();
    PlugLimits::outOnceAnEpisode(this, "radius", radius, !std::isfinite(radius),
                                 "the obstacle's vortices reach nothing, and turn no flow aside.");
    for (Plug* zone : {safeZone_, smoothZone_}) {
        const double width = zone->getDouble();
        PlugLimits::outOnceAnEpisode(this, zone->name().c_str(), width,
                                     !(width > -std::numeric_limits<double>::infinity()),
                                     "the field is held still nowhere near the obstacle.");
    }
}

// Each shed vortex moves with the total field and is turned and stretched by its Jacobian.
// A vortex whose motion leaves the finite numbers, or whose strength vanishes, is dropped.
void NObstacle::advectShed(double dt) {
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    Plug* ptotal = set ? set->plug("ptotal") : nullptr;
    Plug* rlogTotal = set ? set->plug("rlogTotal") : nullptr;
    Plug* jacTotal = set ? set->plug("jacTotal") : nullptr;
    const bool carried = ptotal && rlogTotal && jacTotal && ptotal->typeId() == PlugPnt3d::id &&
                         rlogTotal->typeId() == PlugTwistLog::id && jacTotal->typeId() == PlugMat3d::id;
    PlugObstacleVortex::Vortices& vortices = shedVortices();
    for (auto it = vortices.begin(); it != vortices.end();) {
        ObstacleVortex& v = *it;
        if (carried) {
            ptotal->setPnt3d(v.position);
            const TwistLog motion = rlogTotal->getTwistLog() * dt;
            const Mat3d jacobian = jacTotal->getMat3d();
            motion.apply(v.position);
            const Vec3d turned = jacobian * v.strength;
            const double before = v.strength.length2();
            if (before > 0.0) v.stretch *= turned.length2() / before;
            v.strength = turned;
        }
        const bool alive = finite(v.position) && finite(v.strength) && std::isfinite(v.stretch) &&
                           v.strength.length2() > 0.0;
        it = alive ? std::next(it) : vortices.erase(it);
    }
}

// Where last frame's boundary strength is strong enough, a free vortex leaves the surface along
// the centre's normal.
void NObstacle::shed(double dt, double radius) {
    const std::vector<Vec3d>& strengths = svorticesWorld_->getVec3dArray();
    const std::vector<Pnt3d>& centres = ccentersWorld_->getPnt3dArray();
    const std::vector<Vec3d>& normals = cnormalsWorld_->getVec3dArray();
    const std::size_t count = std::min({strengths.size(), centres.size(), normals.size()});
    const double detach = detachAbove_->getDouble();
    const double lift = 2.0 * centerDepth_->getDouble() + scale_->getDouble();
    const double stickiness = stickiness_->getDouble();
    PlugObstacleVortex::Vortices& vortices = shedVortices();
    for (std::size_t i = 0; i < count && vortices.size() < MaxShedVortices; ++i) {
        if (!(detach * detach < dt * dt * strengths[i].length2())) continue;
        ObstacleVortex v;
        v.position = centres[i] + normals[i] * lift;
        v.strength = strengths[i] * (stickiness * dt);
        v.stretch = 1.0;
        v.radius = radius;
        if (finite(v.position) && finite(v.strength) && v.strength.length2() > 0.0) vortices.push_back(v);
    }
}

void NObstacle::prune() {
    const double limit = std::sqrt(maxStretch_->getDouble());
    shedVortices().remove_if([limit](const ObstacleVortex& v) { return v.stretch > limit; });
}

// The boundary strengths that cancel, at the samples, the flow of every other source and of the
// shed vortices, in the least-squares sense of the placed matrix. A matrix made for other
// samples or centres solves nothing; the strengths then keep their values.
void NObstacle::solveBoundary() {
    const MatMNd& placed = matrixOf(v2vTreated_);
    const std::vector<Pnt3d>& samples = ssamplesWorld_->getPnt3dArray();
    const std::size_t centres = ccentersWorld_->getPnt3dArray().size();
    if (placed.empty() || std::size_t(placed.cols()) != 3 * samples.size() ||
        std::size_t(placed.rows()) != 3 * centres)
        return;
    DagNode* set = DagNode::findNodeByPath(":VortexSet0");
    Plug* poctree = set ? set->plug("poctree") : nullptr;
    Plug* rlogOctree = set ? set->plug("rlogOctree") : nullptr;
    if (!poctree || !rlogOctree || poctree->typeId() != PlugPnt3d::id || rlogOctree->typeId() != PlugTwistLog::id)
        return;
    rhs_.resize(3 * samples.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Pnt3d& q = samples[i];
        poctree->setPnt3d(q);
        povortices_->setPnt3d(q);
        const TwistLog flow = rlogOctree->getTwistLog() + rlogOvortices_->getTwistLog();
        const Vec3d u = flow.velocity(q);
        rhs_[3 * i] = -u.x;
        rhs_[3 * i + 1] = -u.y;
        rhs_[3 * i + 2] = -u.z;
        sum += u.length2();
    }
    vectors_.assign(centres, Vec3d());
    if (sum > StillFlow) {
        solved_.assign(placed.rows(), 0.0);
        // Column by column, along contiguous memory.
        for (int k = 0; k < placed.cols(); ++k) {
            const double bk = rhs_[std::size_t(k)];
            const double* column = placed.data() + std::size_t(placed.rows()) * std::size_t(k);
            for (int j = 0; j < placed.rows(); ++j) solved_[std::size_t(j)] += column[j] * bk;
        }
        for (std::size_t j = 0; j < centres; ++j)
            vectors_[j] = Vec3d(solved_[3 * j], solved_[3 * j + 1], solved_[3 * j + 2]);
        if (!allFinite(vectors_)) vectors_.assign(centres, Vec3d());
    }
    svorticesWorld_->setVec3dArray(vectors_);
}

// ---- drawing ---------------------------------------------------------------------------------

void NObstacle::draw() {
    const Rgb3d colour = GlyphDrawing::surfaceSelectionColour(sel_->getInt());
    const Mat4d matParent = matParent_->getMat4d();
    const Mat4d imatParent = imatParent_->getMat4d();
    glColor3d(colour.r, colour.g, colour.b);
    pushPickName();
    glPushMatrix();
    glMultMatrixd(matParent.data());
    meshValue().draw(isFlatShaded_->getBool());

    glPushMatrix();
    glMultMatrixd(imatParent.data());
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    for (const ObstacleVortex& v : shedVortices()) {
        const double s2 = v.strength.length2();
        if (!(s2 > StrokeThreshold2)) continue;
        const Pnt3d tip = v.position + v.strength * (StrokeLength / std::sqrt(s2));
        glVertex3d(v.position.x, v.position.y, v.position.z);
        glVertex3d(tip.x, tip.y, tip.z);
    }
    glEnd();
    glPopAttrib();
    glPopMatrix();

    if (displayData_->getBool()) {
        glPushAttrib(GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glBegin(GL_POINTS);
        glColor3d(0.0, 0.0, 1.0);
        for (const Pnt3d& q : ssamples_->getPnt3dArray()) glVertex3d(q.x, q.y, q.z);
        glColor3d(1.0, 0.0, 0.0);
        for (const Pnt3d& c : ccenters_->getPnt3dArray()) glVertex3d(c.x, c.y, c.z);
        glEnd();
        glColor3d(0.0, 0.0, 0.0);
        const double dt = dt_->getDouble();
        const std::vector<Vec3d>& strengths = svorticesWorld_->getVec3dArray();
        const std::vector<Pnt3d>& centres = ccentersWorld_->getPnt3dArray();
        const std::size_t count = std::min(strengths.size(), centres.size());
        glBegin(GL_LINES);
        for (std::size_t i = 0; i < count; ++i) {
            Pnt3d from = centres[i];
            Pnt3d to = centres[i] + strengths[i] * dt;
            imatParent.apply(from);
            imatParent.apply(to);
            glVertex3d(from.x, from.y, from.z);
            glVertex3d(to.x, to.y, to.z);
        }
        glEnd();
        glPopAttrib();
        glPushMatrix();
        glMultMatrixd(imatParent.data());
        OctreeLattice::drawOutline(boxValue());
        glPopMatrix();
    }

    glPopMatrix();
    popPickName();
    renderIn_->getInt();
    renderOut_->setSignal();
}
