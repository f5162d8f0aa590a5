#include "ObstacleFixture.h"

#include "commands/MatrixFile.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugString.h"
#include "math/PseudoInverse.h"
#include "scene/MeshFile.h"
#include "vortex/BoundaryMatrix.h"
#include "vortex/NObstacle.h"
#include "vortex/PlugObstacleVortex.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

MatMNd matrixOf(DagNode* obstacle, const char* plug) { return *static_cast<const MatMNd*>(obstacle->data(plug)); }

PlugObstacleVortex::Vortices& shed(DagNode* obstacle) {
    return *static_cast<PlugObstacleVortex::Vortices*>(obstacle->data("ovortex"));
}

double norm(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
}

// a^T v for a vector v of a's row count.
std::vector<double> transposedTimes(const MatMNd& a, const std::vector<double>& v) {
    std::vector<double> out(std::size_t(a.cols()), 0.0);
    for (int c = 0; c < a.cols(); ++c)
        for (int r = 0; r < a.rows(); ++r) out[std::size_t(c)] += a(r, c) * v[std::size_t(r)];
    return out;
}

std::vector<double> times(const MatMNd& a, const std::vector<double>& v) {
    std::vector<double> out(std::size_t(a.rows()), 0.0);
    for (int c = 0; c < a.cols(); ++c)
        for (int r = 0; r < a.rows(); ++r) out[std::size_t(r)] += a(r, c) * v[std::size_t(c)];
    return out;
}

std::vector<double> flatten(const std::vector<Vec3d>& vectors) {
    std::vector<double> out;
    for (const Vec3d& v : vectors) out.insert(out.end(), {v.x, v.y, v.z});
    return out;
}

// The residual of a least-squares solution x of a x = b is orthogonal to a's columns.
::testing::AssertionResult leastSquares(const MatMNd& a, const std::vector<double>& x, const std::vector<double>& b) {
    std::vector<double> residual = times(a, x);
    for (std::size_t i = 0; i < residual.size(); ++i) residual[i] -= b[i];
    const double normal = norm(transposedTimes(a, residual));
    const double scale = norm(transposedTimes(a, b));
    if (!(scale > 0.0)) return ::testing::AssertionFailure() << "nothing to solve";
    if (!(normal <= 1e-9 * scale))
        return ::testing::AssertionFailure() << "|A^T r| = " << normal << " against |A^T b| = " << scale;
    if (!(norm(residual) < norm(b))) return ::testing::AssertionFailure() << "the residual is no smaller than the flow";
    return ::testing::AssertionSuccess();
}

std::vector<double> uniformFlow(std::size_t samples, const Vec3d& v) {
    std::vector<double> b;
    for (std::size_t i = 0; i < samples; ++i) b.insert(b.end(), {v.x, v.y, v.z});
    return b;
}

TEST_F(ObstacleTest, DeclaresItsPlugsInFileOrderUnderAFrameDrivenByItsTransform) {
    DagNode* obstacle = run("new -type Obstacle");
    ASSERT_NE(obstacle, nullptr) << lastErrors;
    const struct {
        const char* name;
        bool editable;
        bool stored;
    } plugs[] = {{"sel", false, true},           {"renderIn", false, true},       {"renderOut", false, true},
                 {"f", false, true},             {"fPrev", false, true},          {"dt", false, true},
                 {"update", false, true},        {"matParent", false, true},      {"imatParent", false, true},
                 {"radius", true, true},         {"centerDepth", true, true},     {"centerResolution", true, true},
                 {"sampleResolution", true, true}, {"meshfile", true, true},      {"matrixfile", true, true},
                 {"displayData", true, true},    {"isFlatShaded", true, true},    {"p", false, true},
                 {"rlog", false, true},          {"pobstacle", false, true},      {"rlogObstacle", false, true},
                 {"povortices", false, true},    {"rlogOvortices", false, true},  {"v2vComputed", false, false},
                 {"v2vLoaded", false, false},    {"v2vTreated", false, false},    {"mesh", false, true},
                 {"bbox", false, true},          {"grid", false, true},           {"ovortex", false, true},
                 {"stickiness", true, true},     {"scale", true, true},           {"safeZone", true, true},
                 {"smoothZone", true, true},     {"cnormals", false, true},       {"ssamples", false, true},
                 {"ccenters", false, true},      {"cnormalsWorld", false, true},  {"ssamplesWorld", false, true},
                 {"ccentersWorld", false, false}, {"svorticesWorld", false, false}, {"slogWorld", false, false},
                 {"detachAbove", true, true},    {"maxStretch", true, true}};
    const auto& declared = obstacle->dataBlock()->plugs();
    ASSERT_EQ(declared.size(), std::size(plugs));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        EXPECT_EQ(declared[i]->name(), plugs[i].name);
        EXPECT_EQ(declared[i]->isEditable(), plugs[i].editable) << plugs[i].name;
        EXPECT_EQ(declared[i]->isStored(), plugs[i].stored) << plugs[i].name;
    }
    EXPECT_EQ(obstacle->getString("meshfile"), "./obstacle.obs");
    EXPECT_EQ(obstacle->getString("matrixfile"), "./obstacle1.0_4x6.mat");
    EXPECT_EQ(obstacle->plug("grid")->typeName(), "PlugOctreeVortex");
    EXPECT_EQ(obstacle->plug("ovortex")->typeName(), "PlugObstacleVortex");
    EXPECT_EQ(obstacle->plug("v2vLoaded")->typeName(), "PlugMatMNd");

    DagNode* transform = obstacle->parent();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->typeName(), "Transform");
    EXPECT_EQ(transform->parent(), root);
    EXPECT_EQ(obstacle->plug("matParent")->inputNode(), transform);
    EXPECT_EQ(obstacle->plug("f")->inputNode(), clock);
    EXPECT_EQ(obstacle->plug("dt")->inputNode(), clock);
}

// The default mesh, the icosahedron: 20 triangles, 30 edges, 12 vertices. Samples at
// resolution 6 are 10 per triangle, 5 per edge and the vertices; centres at 4 are 3, 3 and 1.
TEST_F(ObstacleTest, SamplesAndCentresOfTheDefaultMesh) {
    DagNode* obstacle = run("new -type Obstacle");
    ASSERT_NE(obstacle, nullptr);
    obstacle->setString("meshfile", dataFile("obstacle.obs").c_str());
    const std::vector<Pnt3d>& samples = obstacle->getPnt3dArray("ssamples");
    EXPECT_EQ(samples.size(), 362u);
    EXPECT_EQ(obstacle->getPnt3dArray("ccenters").size(), 162u);
    EXPECT_EQ(obstacle->getVec3dArray("cnormals").size(), 162u);
    // The vertices come last, on the surface; their centres lie centerDepth below it.
    EXPECT_NEAR(Vec3d(samples.back()).length(), 1.0, 1e-6);
    EXPECT_NEAR(Vec3d(obstacle->getPnt3dArray("ccenters").back()).length(), 1.0 - 0.0001, 1e-6);
    obstacle->setInt("centerResolution", 2);
    EXPECT_EQ(obstacle->getPnt3dArray("ccenters").size(), 42u);
    EXPECT_EQ(obstacle->getVec3dArray("cnormals").size(), 42u);
}

// Moving the transform moves every world set and the inverse, and nothing local.
TEST_F(ObstacleTest, WorldSetsFollowTheTransform) {
    DagNode* obstacle = newObstacle(tetrahedron());
    const std::vector<Pnt3d> samples = obstacle->getPnt3dArray("ssamples");
    const std::vector<Vec3d> normals = obstacle->getVec3dArray("cnormals");
    obstacle->getPnt3dArray("ssamplesWorld");
    obstacle->data("v2vComputed");
    DagNode* transform = obstacle->parent();
    transform->setDouble("tx", 2.0);
    transform->setDouble("rz", 90.0);
    const Mat4d m = obstacle->getMat4d("matParent");
    const std::vector<Pnt3d>& world = obstacle->getPnt3dArray("ssamplesWorld");
    ASSERT_EQ(world.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Pnt3d q = samples[i];
        m.apply(q);
        EXPECT_EQ(world[i], q);
    }
    const std::vector<Vec3d>& worldNormals = obstacle->getVec3dArray("cnormalsWorld");
    ASSERT_EQ(worldNormals.size(), normals.size());
    Vec3d n = normals[0];
    m.applyVector(n);
    EXPECT_EQ(worldNormals[0], n);
    const Mat4d inverse = obstacle->getMat4d("imatParent");
    Pnt3d back = world[0];
    inverse.apply(back);
    EXPECT_NEAR((back - samples[0]).length(), 0.0, 1e-12);
    EXPECT_FALSE(obstacle->plug("ssamples")->isDirty());
    EXPECT_FALSE(obstacle->plug("v2vComputed")->isDirty());

    // Scaled to nothing the frame has no inverse: the last one stays.
    transform->setDouble("sx", 0.0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(obstacle->getMat4d("imatParent"), inverse);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Singular matrix\n");
}

// The placed matrix is the pseudo-inverse of the velocity map assembled from the world samples
// and centres, whatever rigid motion carries the obstacle; placing it shows a progress dialog
// and freezes the window meanwhile.
TEST_F(ObstacleTest, PlacedMatrixEqualsTheOneAssembledInTheWorld) {
    DagNode* obstacle = newObstacle(tetrahedron());
    obstacle->setDouble("radius", 1.5);
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    DagNode* transform = obstacle->parent();
    transform->setDouble("tx", 1.0);
    transform->setDouble("ty", -2.0);
    transform->setDouble("tz", 0.5);
    transform->setDouble("rx", 30.0);
    transform->setDouble("ry", -50.0);
    transform->setDouble("rz", 75.0);
    const MatMNd placed = matrixOf(obstacle, "v2vTreated");
    MatMNd a;
    BoundaryMatrix::assemble(obstacle->getPnt3dArray("ssamplesWorld"), obstacle->getPnt3dArray("ccentersWorld"), 1.5, a);
    MatMNd expected;
    pseudoInverse(a, expected);
    double largest = 0.0;
    for (int i = 0; i < expected.count(); ++i) largest = std::max(largest, std::fabs(expected[i]));
    EXPECT_TRUE(matricesNear(placed, expected, 1e-9 * largest));
    EXPECT_EQ(ui.progress, (std::vector<std::string>{"open Placing obstacle matrix... Abort " +
                                                         std::to_string(2 * placed.rows()),
                                                     "close"}));
    EXPECT_TRUE(ui.frozenWhileWorking);
    EXPECT_FALSE(ui.frozen);
}

// Cancelled in either pass, the placement keeps the matrix placed before and lets the window go
// on; moving the transform places it again from the start.
TEST_F(ObstacleTest, CancellingThePlacementKeepsThePreviousMatrix) {
    DagNode* obstacle = newObstacle(tetrahedron());
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    const MatMNd first = matrixOf(obstacle, "v2vTreated");
    ASSERT_FALSE(first.empty());
    DagNode* transform = obstacle->parent();
    for (int cancelAt : {3, first.rows() + 2}) {
        ui.cancelAt = cancelAt;
        transform->setDouble("tx", double(cancelAt));
        EXPECT_TRUE(matricesNear(matrixOf(obstacle, "v2vTreated"), first, 0.0)) << cancelAt;
        EXPECT_EQ(ui.lastValue, cancelAt);
        EXPECT_FALSE(ui.frozen);
    }
    ui.cancelAt = 1 << 30;
    transform->setDouble("rz", 40.0);
    EXPECT_FALSE(matricesNear(matrixOf(obstacle, "v2vTreated"), first, 1e-6));
    EXPECT_EQ(ui.lastValue, 2 * first.rows() - 1);
}

// With a wind blowing, one step solves the boundary strengths that cancel the flow at the
// samples in the least-squares sense of the boundary matrix.
TEST_F(ObstacleTest, UniformWindIsCancelledAtTheSamplesInTheLeastSquaresSense) {
    const Vec3d wind(1.0, 0.5, -0.25);
    newUniformWind(wind);
    DagNode* obstacle = newObstacle(tetrahedron());
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    obstacle->parent()->setDouble("tx", 0.5);
    obstacle->parent()->setDouble("ry", 20.0);
    step(obstacle, 1);
    const std::vector<Vec3d>& strengths = obstacle->getVec3dArray("svorticesWorld");
    const std::vector<Pnt3d>& samples = obstacle->getPnt3dArray("ssamplesWorld");
    ASSERT_EQ(strengths.size(), obstacle->getPnt3dArray("ccentersWorld").size());
    MatMNd a;
    BoundaryMatrix::assemble(samples, obstacle->getPnt3dArray("ccentersWorld"), 1.0, a);
    EXPECT_TRUE(leastSquares(a, flatten(strengths), uniformFlow(samples.size(), -wind)));
    // The boundary field is what the obstacle answers at a sample.
    obstacle->setPnt3d("p", samples[3]);
    const Vec3d induced = obstacle->getTwistLog("rlog").velocity(samples[3]);
    const std::vector<double> row = times(a, flatten(strengths));
    EXPECT_NEAR(induced.x, row[9], 1e-9);
    EXPECT_NEAR(induced.z, row[11], 1e-9);
}

// More than the radius away from every centre, deep inside, the obstacle has no field, and the
// vortex set blocks its whole total field there.
TEST_F(ObstacleTest, FieldFarInsideTheMeshIsZero) {
    newUniformWind(Vec3d(0.0, 0.0, 2.0));
    DagNode* obstacle = newObstacle(cube(2.0));
    obstacle->setDouble("radius", 0.5);
    obstacle->setInt("sampleResolution", 3);
    obstacle->setInt("centerResolution", 2);
    ASSERT_TRUE(bake(obstacle, "cube.mat"));
    step(obstacle, 1);
    obstacle->setPnt3d("p", Pnt3d(1.8, 1.9, 1.75));
    EXPECT_NE(obstacle->getTwistLog("rlog"), TwistLog::zero()) << "near a corner";
    for (const Pnt3d& deep : {Pnt3d(0, 0, 0), Pnt3d(1.2, -1.2, 0.5)}) {
        obstacle->setPnt3d("p", deep);
        EXPECT_EQ(obstacle->getTwistLog("rlog"), TwistLog::zero());
        set->setPnt3d("ptotal", deep);
        EXPECT_EQ(set->getTwistLog("rlogTotal"), TwistLog::zero());
    }
}

// Shedding: where the last boundary strength V[i] exceeds detachAbove / dt, a vortex of strength
// stickiness dt V[i] leaves the centre along its normal by 2 centerDepth + scale.
TEST_F(ObstacleTest, StrongBoundaryVorticesShedFreeVortices) {
    DagNode* obstacle = newObstacle(tetrahedron());
    const double dt = 1.0 / 24.0;
    const std::vector<Pnt3d> centres = obstacle->getPnt3dArray("ccentersWorld");
    const std::vector<Vec3d> normals = obstacle->getVec3dArray("cnormalsWorld");
    std::vector<Vec3d> strengths(centres.size(), Vec3d(0, 0, 0));
    strengths[1] = Vec3d(0, 480001, 0);  // above 20000 / dt
    strengths[2] = Vec3d(479999, 0, 0);  // below
    obstacle->setVec3dArray("svorticesWorld", strengths);
    step(obstacle, 1);
    ASSERT_EQ(shed(obstacle).size(), 1u);
    const ObstacleVortex& v = shed(obstacle).front();
    EXPECT_NEAR((v.position - (centres[1] + normals[1] * 0.1002)).length(), 0.0, 1e-12);
    EXPECT_EQ(v.strength, strengths[1] * dt);
    EXPECT_EQ(v.stretch, 1.0);
    EXPECT_EQ(v.radius, 1.0);

    // Going on keeps it; going back to frame 0 clears.
    obstacle->setVec3dArray("svorticesWorld", std::vector<Vec3d>(centres.size(), Vec3d(0, 0, 0)));
    step(obstacle, 5);
    EXPECT_EQ(shed(obstacle).size(), 1u);
    step(obstacle, 0);
    EXPECT_TRUE(shed(obstacle).empty());
    // Reaching frame 0 from a frame before it (a pre-roll) goes on; frame 0 again starts afresh.
    obstacle->setVec3dArray("svorticesWorld", strengths);
    step(obstacle, -3);
    EXPECT_EQ(shed(obstacle).size(), 1u);
    obstacle->setVec3dArray("svorticesWorld", std::vector<Vec3d>(centres.size(), Vec3d(0, 0, 0)));
    step(obstacle, 0);
    EXPECT_EQ(shed(obstacle).size(), 1u);
    clock->plug("f")->setDirty();
    step(obstacle, 0);
    EXPECT_TRUE(shed(obstacle).empty());

    // With maxStretch 0 a vortex goes in the step that sheds it; stickiness 0 sheds nothing,
    // rather than a vortex without strength.
    obstacle->setVec3dArray("svorticesWorld", strengths);
    obstacle->setDouble("maxStretch", 0.0);
    step(obstacle, 1);
    EXPECT_TRUE(shed(obstacle).empty());
    obstacle->setDouble("maxStretch", 2.0);
    obstacle->setDouble("stickiness", 0.0);
    step(obstacle, 2);
    EXPECT_TRUE(shed(obstacle).empty());
}

// A shed vortex whose strength vanishes (a singular flow map) or whose numbers run out of range
// is dropped before its stretch could divide by zero or anything turned into NaN.
TEST_F(ObstacleTest, ShedVorticesStayFiniteAndNeverDivideByAZeroStrength) {
    newUniformWind(Vec3d(0.3, 0.0, 0.0));
    DagNode* obstacle = newObstacle(tetrahedron());
    const double inf = std::numeric_limits<double>::infinity();
    auto& list = shed(obstacle);
    list.push_back({Pnt3d(5, 5, 5), Vec3d(0, 0, 0), 1.0, 1.0});
    list.push_back({Pnt3d(5, 5, 5), Vec3d(inf, 0, 0), 1.0, 1.0});
    list.push_back({Pnt3d(6, 5, 5), Vec3d(0, 0, 1), 1.0, 1.0});
    step(obstacle, 1);
    ASSERT_EQ(shed(obstacle).size(), 1u);
    const ObstacleVortex& kept = shed(obstacle).front();
    // Carried by the wind (and turned a little about itself by its own spin).
    EXPECT_NEAR(kept.position.x, 6.0 + 0.3 / 24.0, 1e-5);
    EXPECT_NEAR(kept.stretch, 1.0, 1e-3);
}

// Shed vortices drift far from the obstacle; the vortex set's cache reaches them there, so they
// move with the field where they are.
TEST_F(ObstacleTest, ShedVorticesFarFromTheObstacleMoveWithTheFieldWhereTheyAre) {
    DagNode* wind = newUniformWind(Vec3d(0.5, 0.0, 0.0));
    wind->setDouble("s", 0.1);
    DagNode* obstacle = newObstacle(tetrahedron());
    shed(obstacle).push_back({Pnt3d(12, 1, -3), Vec3d(0, 0, 1e-6), 1.0, 1.0});
    step(obstacle, 1);
    ASSERT_EQ(shed(obstacle).size(), 1u);
    const Vec3d velocity = Vec3d(0.5, 0, 0) + Vec3d(12, 1, -3) * 0.1;
    const Pnt3d expected = Pnt3d(12, 1, -3) + velocity * (1.0 / 24.0);
    EXPECT_NEAR((shed(obstacle).front().position - expected).length(), 0.0, 1e-7);
}

// A matrix file made for other samples or centres, or not a matrix file at all, is refused with
// a line naming it; the matrix read before stays. An absent file changes nothing, silently.
TEST_F(ObstacleTest, MatrixFilesThatDoNotFitAreRefused) {
    DagNode* obstacle = newObstacle(tetrahedron());
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    const MatMNd loaded = matrixOf(obstacle, "v2vLoaded");
    ASSERT_EQ(loaded.rows(), 3 * int(obstacle->getPnt3dArray("ccenters").size()));
    ASSERT_EQ(loaded.cols(), 3 * int(obstacle->getPnt3dArray("ssamples").size()));
    MatMNd transposed = loaded;
    transposed.transpose();
    writeBytes(file("transposed.mat"), MatrixFile::encode(transposed));
    writeBytes(file("truncated.mat"), readBytes(file("tetra.mat")).substr(0, 100));
    MatMNd empty;
    writeBytes(file("empty.mat"), MatrixFile::encode(empty));
    for (const char* name : {"transposed.mat", "truncated.mat", "empty.mat"}) {
        obstacle->setString("matrixfile", file(name).c_str());
        ::testing::internal::CaptureStderr();
        const MatMNd after = matrixOf(obstacle, "v2vLoaded");
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.rfind("Error: " + file(name), 0), 0u) << errors;
        EXPECT_TRUE(matricesNear(after, loaded, 0.0)) << name;
    }
    obstacle->setString("matrixfile", file("absent.mat").c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(matricesNear(matrixOf(obstacle, "v2vLoaded"), loaded, 0.0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Samples that no longer match the placed matrix solve nothing: the strengths stay.
    obstacle->setInt("sampleResolution", 5);
    obstacle->setVec3dArray("svorticesWorld", std::vector<Vec3d>(loaded.rows() / 3, Vec3d(1, 2, 3)));
    newUniformWind(Vec3d(1, 0, 0));
    step(obstacle, 1);
    EXPECT_EQ(obstacle->getVec3dArray("svorticesWorld").front(), Vec3d(1, 2, 3));
}

// However the geometry was wrong when an obstacle first stepped (a resolution, or a mistyped mesh
// file), its matrix file is in use in the first step after the geometry fits it again. A file that
// does not fit is read once, not at every frame, and naming it again changes nothing.
TEST_F(ObstacleTest, TheMatrixFileIsUsedAsSoonAsTheGeometryFitsIt) {
    newUniformWind(Vec3d(1.0, 0.5, 0.0));
    DagNode* baker = newObstacle(tetrahedron(), "tetra.obs");
    ASSERT_TRUE(bake(baker, "tetra.mat"));
    const MatMNd baked = matrixOf(baker, "v2vLoaded");
    run("delete -path " + std::string(baker->parent()->path().c_str()));
    const std::string mesh = file("tetra.obs");
    const struct {
        const char* plug;
        std::string wrong, right;
    } detours[] = {{"sampleResolution", "5", "6"},
                   {"centerResolution", "3", "4"},
                   {"meshfile", file("tetra.osb"), mesh}};
    auto put = [](DagNode* obstacle, const char* plug, const std::string& value) {
        if (obstacle->plug(plug)->typeId() == PlugString::id)
            obstacle->setString(plug, value.c_str());
        else
            obstacle->setInt(plug, std::stoi(value));
    };
    for (const auto& d : detours) {
        DagNode* obstacle = newObstacle(tetrahedron(), "tetra.obs");
        obstacle->setString("matrixfile", file("tetra.mat").c_str());
        put(obstacle, d.plug, d.wrong);

        ::testing::internal::CaptureStderr();
        step(obstacle, 1);
        const std::string refused = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(refused.find("Error: " + file("tetra.mat")), std::string::npos) << d.plug << ": " << refused;
        ::testing::internal::CaptureStderr();
        step(obstacle, 2);
        obstacle->setString("matrixfile", file("tetra.mat").c_str());
        step(obstacle, 3);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << d.plug;

        put(obstacle, d.plug, d.right);
        ::testing::internal::CaptureStderr();
        step(obstacle, 4);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << d.plug;
        EXPECT_TRUE(matricesNear(matrixOf(obstacle, "v2vLoaded"), baked, 0.0)) << d.plug;
        const std::vector<Vec3d>& strengths = obstacle->getVec3dArray("svorticesWorld");
        EXPECT_EQ(3 * strengths.size(), std::size_t(baked.rows())) << d.plug;
        double sum = 0.0;
        for (const Vec3d& s : strengths) sum += s.length2();
        EXPECT_GT(sum, 0.0) << d.plug;
        run("delete -path " + std::string(obstacle->parent()->path().c_str()));
    }
}

// A scene file keeps each plug's list of the plugs it affects, and a loaded node keeps the
// lists of its file. Some files list the samples and centres among what reaches the loaded
// matrix, others (older ones) do not: this takes those entries out where a file has them.
void dropSurfaceLinksToTheLoadedMatrix(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string loadedId;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string type, id, name;
        words >> type >> id >> name;
        if (name == "v2vLoaded") loadedId = id;
        lines.push_back(line);
    }
    ASSERT_FALSE(loadedId.empty());
    std::string out;
    for (std::string& line : lines) {
        std::istringstream words(line);
        std::string type, id, name;
        words >> type >> id >> name;
        if (name == "ssamples" || name == "ccenters") {
            // The record ends in [input][affected][outputs].
            const std::size_t outputs = line.rfind('[');
            const std::size_t affected = line.rfind('[', outputs - 1);
            std::string list = line.substr(affected + 1, outputs - affected - 2);
            std::vector<std::string> kept;
            std::istringstream ids(list);
            for (std::string item; std::getline(ids, item, ',');)
                if (item != loadedId) kept.push_back(item);
            std::string rebuilt;
            for (const std::string& item : kept) rebuilt += (rebuilt.empty() ? "" : ",") + item;
            line = line.substr(0, affected + 1) + (rebuilt.empty() ? "0" : rebuilt) + line.substr(outputs - 1);
        }
        out += line + "\n";
    }
    in.close();
    std::ofstream(path) << out;
}

// An obstacle from such a file, loaded with a sample resolution its matrix does not fit, takes
// the matrix as soon as the resolution is set right.
TEST_F(ObstacleTest, AnObstacleFromAnOlderFileUsesItsMatrixOnceTheGeometryFitsIt) {
    newUniformWind(Vec3d(1.0, 0.5, 0.0));
    DagNode* baker = newObstacle(tetrahedron(), "tetra.obs");
    ASSERT_TRUE(bake(baker, "tetra.mat"));
    const MatMNd baked = matrixOf(baker, "v2vLoaded");
    run("delete -path " + std::string(baker->parent()->path().c_str()));
    DagNode* obstacle = newObstacle(tetrahedron(), "tetra.obs");
    obstacle->setString("matrixfile", file("tetra.mat").c_str());
    obstacle->setInt("sampleResolution", 5);
    const std::string path = std::string(obstacle->path().c_str());
    ::testing::internal::CaptureStderr();
    step(obstacle, 1);
    ::testing::internal::GetCapturedStderr();
    run("save -file " + file("older.crv"));
    ASSERT_EQ(lastErrors, "");
    dropSurfaceLinksToTheLoadedMatrix(file("older.crv"));
    run("load -file " + file("older.crv"));
    ASSERT_EQ(lastErrors, "");
    DagNode* loaded = node(path);
    ASSERT_NE(loaded, nullptr);
    set = node(":VortexSet0");
    clock = node(":Clock0");
    ::testing::internal::CaptureStderr();
    step(loaded, 2);
    const std::string refused = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("Error: " + file("tetra.mat")), std::string::npos) << refused;
    EXPECT_TRUE(matrixOf(loaded, "v2vLoaded").empty());

    ::testing::internal::CaptureStderr();
    step(loaded, 3);
    loaded->setInt("sampleResolution", 6);
    step(loaded, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(matricesNear(matrixOf(loaded, "v2vLoaded"), baked, 0.0));
    EXPECT_EQ(matrixOf(loaded, "v2vTreated").rows(), baked.rows());
    double sum = 0.0;
    for (const Vec3d& strength : loaded->getVec3dArray("svorticesWorld")) sum += strength.length2();
    EXPECT_GT(sum, 0.0);
}

// Hostile values in any plug: counts stay bounded, and nothing that lasts from frame to frame
// (strengths, shed vortices, the field handed to the vortex set) becomes NaN or infinite.
TEST_F(ObstacleTest, SurvivesHostileValuesInEveryPlug) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1.7976931e308;
    newUniformWind(Vec3d(3e5, -2e5, 1e5));
    const struct {
        const char* plug;
        double value;
    } doubles[] = {{"radius", inf},      {"radius", nan},      {"radius", -1.0},      {"radius", huge},
                   {"centerDepth", inf}, {"centerDepth", -huge}, {"dt", huge},        {"dt", nan},
                   {"stickiness", huge}, {"scale", nan},       {"detachAbove", 0.0},  {"maxStretch", nan},
                   {"maxStretch", -1.0}, {"safeZone", inf},    {"smoothZone", nan},   {"safeZone", -huge}};
    const struct {
        const char* plug;
        int value;
    } ints[] = {{"sampleResolution", 2147483647}, {"centerResolution", 2147483647}, {"sampleResolution", -5},
                {"centerResolution", 0}};
    auto survives = [&](DagNode* obstacle, const std::string& what) {
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        for (int f = 1; f <= 3; ++f) step(obstacle, f);
        for (const Pnt3d& x : {Pnt3d(0, 0, 0), Pnt3d(1.2, 0.1, -0.3), Pnt3d(0.9, 0.9, 0.9)}) {
            obstacle->setPnt3d("p", x);
            const TwistLog t = obstacle->getTwistLog("rlog");
            for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(t[k])) << what;
            set->setPnt3d("pnoisy", x);
            set->getTwistLog("rlogNoisy");
        }
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_LE(obstacle->getPnt3dArray("ssamples").size(), NObstacle::MaxSurfacePoints) << what;
        EXPECT_LE(obstacle->getPnt3dArray("ccenters").size(), NObstacle::MaxSurfacePoints) << what;
        for (const Vec3d& s : obstacle->getVec3dArray("svorticesWorld"))
            EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << what;
        for (const ObstacleVortex& v : shed(obstacle))
            EXPECT_TRUE(std::isfinite(v.position.length2()) && std::isfinite(v.strength.length2()) &&
                        std::isfinite(v.stretch) && v.strength.length2() > 0.0)
                << what;
        EXPECT_LE(shed(obstacle).size(), NObstacle::MaxShedVortices) << what;
    };
    ASSERT_TRUE(bake(newObstacle(tetrahedron(), "baked.obs"), "tetra.mat"));
    for (const auto& d : doubles) {
        DagNode* obstacle = newObstacle(tetrahedron());
        obstacle->setString("matrixfile", file("tetra.mat").c_str());
        // The step comes from the clock, whose plug the obstacle's shares.
        (std::string(d.plug) == "dt" ? clock : obstacle)->setDouble(d.plug, d.value);
        survives(obstacle, std::string(d.plug) + " " + std::to_string(d.value));
        clock->setDouble("dt", 1.0 / 24.0);
        run("delete -path " + std::string(obstacle->parent()->path().c_str()));
    }
    for (const auto& i : ints) {
        DagNode* obstacle = newObstacle(tetrahedron());
        obstacle->setInt(i.plug, i.value);
        survives(obstacle, std::string(i.plug) + " " + std::to_string(i.value));
        run("delete -path " + std::string(obstacle->parent()->path().c_str()));
    }
    for (const double bad : {nan, inf, 0.0, huge}) {
        DagNode* obstacle = newObstacle(tetrahedron());
        obstacle->setString("matrixfile", file("tetra.mat").c_str());
        obstacle->parent()->disconnectPlug("matChild");
        Mat4d m = Mat4d::identity();
        m(0, 0) = bad;
        m(1, 3) = bad;
        obstacle->setMat4d("matParent", m);
        survives(obstacle, "matParent " + std::to_string(bad));
        run("delete -path " + std::string(obstacle->parent()->path().c_str()));
    }
}

// A saved scene keeps the obstacle's settings and where its matrix lies; the matrices are read
// and placed again on first use, and shed vortices are not kept.
TEST_F(ObstacleTest, ASavedSceneKeepsTheSettingsButNotTheMatricesOrShedVortices) {
    newUniformWind(Vec3d(0.4, 0.0, 0.1));
    DagNode* obstacle = newObstacle(tetrahedron());
    obstacle->setDouble("radius", 0.8);
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    obstacle->parent()->setDouble("tz", 0.25);
    step(obstacle, 1);
    const std::vector<Vec3d> strengths = obstacle->getVec3dArray("svorticesWorld");
    const Pnt3d near(0.9, 0.8, 1.1);
    obstacle->setPnt3d("p", near);
    const TwistLog field = obstacle->getTwistLog("rlog");
    ASSERT_NE(field, TwistLog::zero());
    shed(obstacle).push_back({Pnt3d(3, 0, 0), Vec3d(0, 0, 1), 1.0, 0.8});
    const std::string path = std::string(obstacle->path().c_str());
    run("save -file " + file("scene.crv"));
    ASSERT_EQ(lastErrors, "");
    run("load -file " + file("scene.crv"));
    ASSERT_EQ(lastErrors, "");
    DagNode* loaded = node(path);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, obstacle);
    set = node(":VortexSet0");
    clock = node(":Clock0");
    EXPECT_EQ(loaded->getDouble("radius"), 0.8);
    EXPECT_EQ(loaded->getString("matrixfile"), String(file("tetra.mat").c_str()));
    EXPECT_TRUE(shed(loaded).empty());
    EXPECT_TRUE(loaded->plug("v2vLoaded")->isDirty());
    EXPECT_TRUE(loaded->plug("v2vTreated")->isDirty());
    clock->setInt("f", 0);
    step(loaded, 1);
    EXPECT_FALSE(matrixOf(loaded, "v2vTreated").empty());
    const std::vector<Vec3d>& again = loaded->getVec3dArray("svorticesWorld");
    ASSERT_EQ(again.size(), strengths.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_NEAR((again[i] - strengths[i]).length(), 0.0, 1e-9);
    loaded->setPnt3d("p", near);
    // The centres come back from the file's six digits.
    const TwistLog reloaded = loaded->getTwistLog("rlog");
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(reloaded[k], field[k], 1e-5) << k;
}

}  // namespace
