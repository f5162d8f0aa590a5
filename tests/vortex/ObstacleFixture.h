#pragma once

#include "commands/UserInterface.h"
#include "graph/DagNode.h"
#include "math/MatMNd.h"
#include "math/Mat4d.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"
#include "scene/MeshData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the core asks of the windows while an obstacle bakes and places its matrix: the file
// name to answer, and a record of the progress dialog and of the frozen flag. advanceProgress
// answers false (cancelled) from cancelAt on.
class ObstacleInterface : public UserInterface {
public:
    void setWindowTitle(const String&) override {}
    void updateFromClock() override {}
    void openAttributeEditor(DagNode*) override {}
    void openCurveEditor(DagNode*) override {}
    String askSaveFileName(const String&, const String&) override {
        ++dialogs;
        return String(answer.c_str());
    }
    void freeze() override { frozen = true; }
    void warmup() override { frozen = false; }
    bool isFrozen() const override { return frozen; }
    void openProgress(const String& label, const String& cancel, int maximum) override {
        progress.push_back(std::string("open ") + label.c_str() + " " + cancel.c_str() + " " + std::to_string(maximum));
    }
    bool advanceProgress(int value) override {
        frozenWhileWorking = frozenWhileWorking && frozen;
        lastValue = value;
        return value < cancelAt;
    }
    void closeProgress() override { progress.push_back("close"); }

    std::string answer;
    int dialogs = 0;
    bool frozen = false;
    bool frozenWhileWorking = true;
    int lastValue = -1;
    int cancelAt = 1 << 30;
    std::vector<std::string> progress;
};

// A bare scene for obstacles: a root, ":Clock0", ":VortexSet0" (the real one) and, when a test
// asks for one, a uniform wind that the vortex set sums like any wind. Meshes and matrix files
// go to a directory of the test's own.
class ObstacleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a command line with its standard error captured into lastErrors.
    DagNode* run(const std::string& line);
    static DagNode* node(const std::string& path) { return DagNode::findNodeByPath(path.c_str()); }

    // An obstacle reading the mesh written to a file of that name, under its own transform.
    DagNode* newObstacle(const MeshData& mesh, const std::string& name = "mesh.obs");
    // A wind blowing with velocity v everywhere.
    DagNode* newUniformWind(const Vec3d& v);
    // Bakes the obstacle's matrix into the file name (through the command, answering its dialog);
    // true when the command named that file in "matrixfile".
    bool bake(DagNode* obstacle, const std::string& name);
    // One frame step of the scene as the root makes it: the vortex set, then the obstacle.
    void step(DagNode* obstacle, int frame);

    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    static void writeMesh(const MeshData& mesh, const std::string& path);
    static std::string readBytes(const std::string& path);
    static void writeBytes(const std::string& path, const std::string& bytes);
    static std::string dataFile(const char* name);

    // Closed meshes with outward normals: a regular tetrahedron about the origin (few samples,
    // a quick bake) and the cube [-h, h]^3 of two triangles per face.
    static MeshData tetrahedron();
    static MeshData cube(double h);

    DagNode* root = nullptr;
    DagNode* clock = nullptr;
    DagNode* set = nullptr;
    ObstacleInterface ui;
    std::string lastErrors;

private:
    std::string dir_;
    UserInterface* previousInterface_ = nullptr;
    bool windRegistered_ = false;
};

// A rigid motion: rotation about a unit axis by an angle, then a translation.
Mat4d rigidMotion(const Vec3d& axis, double angle, const Vec3d& translation);

::testing::AssertionResult matricesNear(const MatMNd& actual, const MatMNd& expected, double tolerance);
