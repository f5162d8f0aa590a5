#include "ObstacleFixture.h"

#include "commands/CmdBakeObstacle.h"
#include "commands/MatrixFile.h"
#include "graph/Plug.h"
#include "scene/MeshFile.h"
#include "vortex/BoundaryMatrix.h"
#include "vortex/NObstacle.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace {

int filesIn(const std::string& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file();
    return n;
}

TEST(BakeObstacleNames, MatrixExtensionIsAddedUnlessTheNameHoldsItAnywhere) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"wing", "wing.mat"}, {"wing.mat", "wing.mat"}, {"wing.MAT", "wing.MAT.mat"},
                 {"old.mat.bak", "old.mat.bak"}, {"dir.mat/wing", "dir.mat/wing"}};
    for (const auto& c : cases) EXPECT_EQ(CmdBakeObstacle::withMatrixExtension(c.chosen), c.written) << c.chosen;
}

// The file holds the obstacle's computed matrix, the obstacle names it and reads it back; a
// second bake of the unchanged obstacle writes the same bytes without computing again.
TEST_F(ObstacleTest, BakingWritesTheComputedMatrixAndPointsTheObstacleAtIt) {
    DagNode* obstacle = newObstacle(tetrahedron());
    run("select -path " + std::string(obstacle->path().c_str()));
    ui.answer = file("wing");
    ::testing::internal::CaptureStdout();
    run("bakeobstacle");
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lastErrors, "");
    EXPECT_EQ(output, "Inverting 222x102 matrix...done.\n");
    EXPECT_EQ(obstacle->getString("matrixfile"), String(file("wing.mat").c_str()));
    const std::string bytes = readBytes(file("wing.mat"));
    EXPECT_EQ(bytes, MatrixFile::encode(*static_cast<const MatMNd*>(obstacle->data("v2vComputed"))));
    EXPECT_EQ(bytes.size(), 8u + 8u * 102u * 222u);
    EXPECT_TRUE(matricesNear(*static_cast<const MatMNd*>(obstacle->data("v2vLoaded")),
                             *static_cast<const MatMNd*>(obstacle->data("v2vComputed")), 0.0));

    ::testing::internal::CaptureStdout();
    run("bakeobstacle -obs " + std::string(obstacle->path().c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(readBytes(file("wing.mat")), bytes);
    EXPECT_EQ(filesIn(file("")), 2);  // the mesh and the matrix, no leftovers
}

// Baked again into the file it already names (after a change), the obstacle reads it afresh.
TEST_F(ObstacleTest, BakingIntoTheNamedFileReloadsIt) {
    DagNode* obstacle = newObstacle(tetrahedron());
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    const MatMNd before = *static_cast<const MatMNd*>(obstacle->data("v2vLoaded"));
    obstacle->setDouble("radius", 0.7);
    ASSERT_TRUE(bake(obstacle, "tetra.mat"));
    const MatMNd& after = *static_cast<const MatMNd*>(obstacle->data("v2vLoaded"));
    EXPECT_TRUE(matricesNear(after, *static_cast<const MatMNd*>(obstacle->data("v2vComputed")), 0.0));
    EXPECT_FALSE(matricesNear(after, before, 1e-6));
}

// Every refusal comes before the matrix is computed and leaves the obstacle, its file and the
// directory as they were.
TEST_F(ObstacleTest, BakingRefusesWithoutObstacleNameOrWritablePlace) {
    DagNode* obstacle = newObstacle(tetrahedron());
    const std::string obs = "bakeobstacle -obs " + std::string(obstacle->path().c_str());
    const struct {
        std::string line;
        std::string answer;
        std::string error;
        int dialogs;
    } cases[] = {
        {"bakeobstacle", "x.mat", "Error: ", 0},  // nothing selected
        {"bakeobstacle -obs :Clock0", "x.mat", "Error: please specify an Obstacle.\n", 0},
        {"bakeobstacle -obs :Nothing", "x.mat", "Error: please specify an Obstacle.\n", 0},
        {obs, "", "Error: no file specified.\n", 1},
        {obs, file("missing/dir/x.mat"), "Error: please specify a file.\n", 1},
    };
    for (const auto& c : cases) {
        ui.answer = c.answer;
        ui.dialogs = 0;
        ::testing::internal::CaptureStdout();
        run(c.line);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.line;
        EXPECT_EQ(lastErrors.rfind(c.error, 0), 0u) << c.line << ": " << lastErrors;
        EXPECT_EQ(ui.dialogs, c.dialogs) << c.line;
        EXPECT_EQ(obstacle->getString("matrixfile"), "") << c.line;
        EXPECT_TRUE(obstacle->plug("v2vComputed")->isDirty()) << c.line;
    }
    EXPECT_EQ(filesIn(file("")), 1);
}

// A write that fails after the file was opened says so, leaves the old file in place and the
// obstacle pointing where it pointed: a target that is a directory, and a file that may not grow.
TEST_F(ObstacleTest, AFailedWriteChangesNothing) {
    DagNode* obstacle = newObstacle(tetrahedron());
    std::filesystem::create_directories(file("taken.mat"));
    ui.answer = file("taken.mat");
    ::testing::internal::CaptureStdout();
    run("bakeobstacle -obs " + std::string(obstacle->path().c_str()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lastErrors.rfind("Error: " + file("taken.mat") + " could not be written", 0), 0u) << lastErrors;
    EXPECT_EQ(obstacle->getString("matrixfile"), "");
    EXPECT_TRUE(std::filesystem::is_directory(file("taken.mat")));

    writeBytes(file("old.mat"), "previous content");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ui.answer = file("old.mat");
    ::testing::internal::CaptureStdout();
    run("bakeobstacle -obs " + std::string(obstacle->path().c_str()));
    ::testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(lastErrors.rfind("Error: " + file("old.mat") + " could not be written", 0), 0u) << lastErrors;
    EXPECT_EQ(readBytes(file("old.mat")), "previous content");
    EXPECT_EQ(obstacle->getString("matrixfile"), "");
    EXPECT_EQ(filesIn(file("")), 2);  // the mesh and the old file
}

// An obstacle whose matrix may not be computed (too many samples for the decomposition) bakes
// nothing rather than a file that no solve could use.
TEST_F(ObstacleTest, AMatrixTooLargeToComputeIsNotBaked) {
    DagNode* obstacle = newObstacle(cube(1.0));
    obstacle->setInt("sampleResolution", 120);
    obstacle->setInt("centerResolution", 30);
    const std::size_t samples = obstacle->getPnt3dArray("ssamples").size();
    const std::size_t centres = obstacle->getPnt3dArray("ccenters").size();
    ASSERT_FALSE(BoundaryMatrix::computable(samples, centres));
    ui.answer = file("big.mat");
    run("bakeobstacle -obs " + std::string(obstacle->path().c_str()));
    EXPECT_NE(lastErrors.find("too large to compute"), std::string::npos) << lastErrors;
    EXPECT_NE(lastErrors.find("has no boundary matrix to bake"), std::string::npos) << lastErrors;
    EXPECT_FALSE(std::filesystem::exists(file("big.mat")));
    EXPECT_EQ(obstacle->getString("matrixfile"), "");
}

// The baking tool makes the same file as the command does in the editor.
TEST_F(ObstacleTest, TheBakingToolWritesWhatTheObstacleComputes) {
    DagNode* obstacle = newObstacle(tetrahedron(), "tetra.obs");
    const std::string command = std::string(BAKE_OBSTACLE_TOOL) + " '" + file("tetra.obs") + "' '" +
                                file("tool") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readBytes(file("tool.mat")), MatrixFile::encode(*static_cast<const MatMNd*>(obstacle->data("v2vComputed"))));
    EXPECT_NE(std::system((std::string(BAKE_OBSTACLE_TOOL) + " '" + file("absent.obs") + "' '" + file("none") +
                           "' > /dev/null 2>&1").c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(file("none.mat")));
}

// The shipped default: a matrix for the default mesh at the default settings, whose rows and
// columns are the default centres and samples, and whose values are the pseudo-inverse that
// cancels a uniform flow at the samples in the least-squares sense.
TEST_F(ObstacleTest, TheDefaultMatrixFileFitsTheDefaultMesh) {
    MatMNd shipped;
    std::string error;
    ASSERT_EQ(MatrixFile::read(dataFile("obstacle1.0_4x6.mat"), shipped, error), MatrixFile::Result::Read) << error;
    DagNode* obstacle = run("new -type Obstacle");
    ASSERT_NE(obstacle, nullptr);
    obstacle->setString("meshfile", dataFile("obstacle.obs").c_str());
    const std::vector<Pnt3d>& samples = obstacle->getPnt3dArray("ssamples");
    const std::vector<Pnt3d>& centres = obstacle->getPnt3dArray("ccenters");
    EXPECT_EQ(shipped.rows(), 3 * int(centres.size()));
    EXPECT_EQ(shipped.cols(), 3 * int(samples.size()));

    MatMNd a;
    BoundaryMatrix::assemble(samples, centres, 1.0, a);
    std::vector<double> b;
    for (std::size_t i = 0; i < samples.size(); ++i) b.insert(b.end(), {0.3, -1.0, 0.6});
    std::vector<double> x(std::size_t(shipped.rows()), 0.0);
    for (int k = 0; k < shipped.cols(); ++k)
        for (int j = 0; j < shipped.rows(); ++j) x[std::size_t(j)] += shipped(j, k) * b[std::size_t(k)];
    std::vector<double> residual(b.size(), 0.0);
    for (int c = 0; c < a.cols(); ++c)
        for (int r = 0; r < a.rows(); ++r) residual[std::size_t(r)] += a(r, c) * x[std::size_t(c)];
    double normal = 0.0, scale = 0.0;
    for (int c = 0; c < a.cols(); ++c) {
        double rc = 0.0, bc = 0.0;
        for (int r = 0; r < a.rows(); ++r) {
            rc += a(r, c) * (residual[std::size_t(r)] - b[std::size_t(r)]);
            bc += a(r, c) * b[std::size_t(r)];
        }
        normal += rc * rc;
        scale += bc * bc;
    }
    EXPECT_LE(std::sqrt(normal), 1e-9 * std::sqrt(scale));
}

}  // namespace
