#include "ObstacleFixture.h"

#include "commands/CmdBakeObstacle.h"
#include "commands/Command.h"
#include "commands/MatrixFile.h"
#include "graph/Plug.h"
#include "scene/MeshFile.h"
#include "vortex/BoundaryMatrix.h"
#include "vortex/NObstacle.h"

#include "support/FileFaults.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <streambuf>
#include <sys/stat.h>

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
        {obs, file("taken.mat"), "Error: please specify a file.\n", 1},  // a directory
        {obs, file("fifo.mat"), "Error: please specify a file.\n", 1},
        {obs, file("to-fifo.mat"), "Error: please specify a file.\n", 1},
        {obs, file(std::string(NAME_MAX - 3, 'n')), "Error: please specify a file.\n", 1},  // too long with ".mat"
    };
    std::filesystem::create_directories(file("taken.mat"));
    ASSERT_EQ(mkfifo(file("fifo.mat").c_str(), 0600), 0);
    ASSERT_EQ(symlink(file("fifo.mat").c_str(), file("to-fifo.mat").c_str()), 0);
    const filefaults::Watchdog watchdog(120, "baking into a FIFO");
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
    EXPECT_TRUE(std::filesystem::is_directory(file("taken.mat")));
    EXPECT_TRUE(std::filesystem::is_fifo(file("fifo.mat")));
    EXPECT_TRUE(std::filesystem::is_symlink(file("to-fifo.mat")));
}

// A write that fails once the matrix is computed says so, leaves the old file in place and the
// obstacle pointing where it pointed: a file that may not grow fails as on a full disk and the
// program goes on.
TEST_F(ObstacleTest, AFailedWriteChangesNothing) {
    DagNode* obstacle = newObstacle(tetrahedron());
    ::testing::internal::CaptureStdout();
    obstacle->data("v2vComputed");  // computed before the limit, to keep its lines out
    ::testing::internal::GetCapturedStdout();
    writeBytes(file("old.mat"), "previous content");
    ui.answer = file("old.mat");
    filefaults::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    Command::execute(String("bakeobstacle -obs ") + obstacle->path());
    const std::string output = limit.end();
    EXPECT_EQ(output, "Error: " + file("old.mat") + " could not be written: File too large.\n");
    EXPECT_EQ(readBytes(file("old.mat")), "previous content");
    EXPECT_EQ(obstacle->getString("matrixfile"), "");
    EXPECT_EQ(filesIn(file("")), 2);  // the mesh and the old file
}

// Nothing is put on disk before the matrix is there to be written, so a bake killed while it
// computes leaves nothing behind: at the moment the obstacle starts inverting, the folder holds
// the mesh alone.
TEST_F(ObstacleTest, NothingIsPutOnDiskWhileTheMatrixIsComputed) {
    // Lists the folder when the obstacle announces the inversion on the standard output.
    class ListingAtInversion : public std::streambuf {
    public:
        explicit ListingAtInversion(std::string folder) : folder_(std::move(folder)) {}
        std::set<std::string> names;
        bool listed = false;

    protected:
        int overflow(int c) override {
            if (c != traits_type::eof()) seen(std::string(1, char(c)));
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            seen(std::string(s, std::size_t(n)));
            return n;
        }

    private:
        void seen(const std::string& text) {
            text_ += text;
            if (listed || text_.find("Inverting") == std::string::npos) return;
            listed = true;
            for (const auto& entry : std::filesystem::directory_iterator(folder_))
                names.insert(entry.path().filename().string());
        }
        std::string folder_;
        std::string text_;
    };

    DagNode* obstacle = newObstacle(tetrahedron());
    ListingAtInversion listing(file(""));
    std::streambuf* previous = std::cout.rdbuf(&listing);
    ASSERT_TRUE(bake(obstacle, "wing.mat"));
    std::cout.rdbuf(previous);
    ASSERT_TRUE(listing.listed);
    EXPECT_EQ(listing.names, std::set<std::string>{"mesh.obs"});
    EXPECT_EQ(filesIn(file("")), 2);
}

// Without a mesh the obstacle has no samples and no centres: its matrix is the empty one, baked
// as the 8-byte file of a 0 x 0 matrix, and the obstacle names it.
TEST_F(ObstacleTest, AnObstacleWithoutAMeshBakesTheEmptyMatrix) {
    DagNode* obstacle = run("new -type Obstacle -path :");
    ASSERT_NE(obstacle, nullptr);
    obstacle->setString("meshfile", "");
    obstacle->setString("matrixfile", "");
    ASSERT_TRUE(obstacle->getPnt3dArray("ssamples").empty());
    EXPECT_TRUE(bake(obstacle, "empty.mat")) << lastErrors;
    EXPECT_EQ(readBytes(file("empty.mat")), std::string(8, '\0'));
    EXPECT_EQ(obstacle->getString("matrixfile"), String(file("empty.mat").c_str()));
    // The obstacle reads back what it baked without complaint: an empty matrix fits no surface.
    ::testing::internal::CaptureStderr();
    step(obstacle, 1);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("Error: "), std::string::npos) << errors;
    EXPECT_TRUE(static_cast<const MatMNd*>(obstacle->data("v2vLoaded"))->empty());
}

// As opening the file for writing would have it: a file the user may not write (0444) is
// refused even where its folder would let it be replaced, nothing computed; a file the user may
// write in a folder that takes no new file is written in place; a new file needs a folder that
// takes it. The baking tool runs the command as an unprivileged user, whom permissions bind.
TEST_F(ObstacleTest, WhatTheUserMayWriteDecidesWhetherTheBakeWrites) {
    const filefaults::Unprivileged user;
    if (!user.available) GTEST_SKIP() << user.whyNot();
    const filefaults::SharedDirectory shared;
    ASSERT_FALSE(shared.path().empty());
    const std::string open = shared.file("open");
    const std::string closed = shared.file("closed");
    std::filesystem::create_directories(open);
    std::filesystem::create_directories(closed);
    writeMesh(tetrahedron(), shared.file("tetra.obs"));
    chmod(shared.file("tetra.obs").c_str(), 0644);
    for (const std::string& name : {open + "/read-only.mat", closed + "/writable.mat"}) {
        writeBytes(name, "previous content");
        ASSERT_EQ(chown(name.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(chmod((open + "/read-only.mat").c_str(), 0444), 0);
    ASSERT_EQ(chmod((closed + "/writable.mat").c_str(), 0644), 0);
    ASSERT_EQ(chown(open.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chown(closed.c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
    struct stat before;
    ASSERT_EQ(stat((closed + "/writable.mat").c_str(), &before), 0);

    const struct {
        std::string target;
        bool baked;
    } cases[] = {{open + "/read-only.mat", false}, {closed + "/writable.mat", true}, {closed + "/new.mat", false}};
    for (const auto& c : cases) {
        const std::string mesh = shared.file("tetra.obs");
        const filefaults::ChildOutcome outcome = filefaults::runInChild(
            [&]() -> std::string {
                execl(BAKE_OBSTACLE_TOOL, BAKE_OBSTACLE_TOOL, mesh.c_str(), c.target.c_str(), static_cast<char*>(nullptr));
                return std::string("the baking tool cannot be run: ") + std::strerror(errno);
            },
            true);
        EXPECT_EQ(outcome.exitStatus, c.baked ? 0 : 1) << c.target << ": " << outcome.output;
        if (!c.baked) {
            EXPECT_NE(outcome.output.find("Error: please specify a file.\n"), std::string::npos) << outcome.output;
            EXPECT_EQ(outcome.output.find("Inverting"), std::string::npos) << "computed before refusing";
        }
    }
    EXPECT_EQ(readBytes(open + "/read-only.mat"), "previous content");
    EXPECT_FALSE(std::filesystem::exists(closed + "/new.mat"));
    const std::string written = readBytes(closed + "/writable.mat");
    EXPECT_EQ(written.size(), 8u + 8u * 102u * 222u);
    struct stat after;
    ASSERT_EQ(stat((closed + "/writable.mat").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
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

// The longest name a file may have takes the bake, from the command as from the tool.
TEST_F(ObstacleTest, TheLongestNameTakesTheBake) {
    DagNode* obstacle = newObstacle(tetrahedron(), "tetra.obs");
    const std::string byCommand = filefaults::longestName(".mat", 'c');
    EXPECT_TRUE(bake(obstacle, byCommand)) << lastErrors;
    const std::string computed = MatrixFile::encode(*static_cast<const MatMNd*>(obstacle->data("v2vComputed")));
    EXPECT_EQ(readBytes(file(byCommand)), computed);
    const std::string byTool = filefaults::longestName(".mat", 't');
    ASSERT_EQ(std::system((std::string(BAKE_OBSTACLE_TOOL) + " '" + file("tetra.obs") + "' '" + file(byTool) +
                           "' > /dev/null").c_str()),
              0);
    EXPECT_EQ(readBytes(file(byTool)), computed);
    EXPECT_EQ(filesIn(file("")), 3);  // the mesh and the two matrices, no leftovers
}

// Started as from a shell, the file size limit's signal at its default action, the tool meets
// the limit with an error line and keeps the older file instead of being ended by the signal.
TEST_F(ObstacleTest, TheBakingToolMeetsAFileSizeLimitWithAnError) {
    writeMesh(tetrahedron(), file("tetra.obs"));
    writeBytes(file("old.mat"), "previous content");
    const std::string mesh = file("tetra.obs");
    const std::string target = file("old.mat");
    const filefaults::ChildOutcome outcome = filefaults::runInChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_DFL);
        if (!filefaults::limitFileSize(4096)) return "the limit cannot be set";
        execl(BAKE_OBSTACLE_TOOL, BAKE_OBSTACLE_TOOL, mesh.c_str(), target.c_str(), static_cast<char*>(nullptr));
        return std::string("the baking tool cannot be run: ") + std::strerror(errno);
    });
    EXPECT_EQ(outcome.signal, 0) << "the tool was ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Error: " + target + " could not be written: File too large.\n"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(readBytes(target), "previous content");
    EXPECT_EQ(filesIn(file("")), 2);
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
    ASSERT_FALSE(samples.empty()) << "the default mesh did not load";
    ASSERT_EQ(shipped.rows(), 3 * int(centres.size()));
    ASSERT_EQ(shipped.cols(), 3 * int(samples.size()));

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
