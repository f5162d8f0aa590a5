#pragma once

#include "graph/DagNode.h"
#include "math/Pnt3d.h"
#include "math/Vec3d.h"
#include "scene/NScene.h"
#include "smoke/NSmokeGPUParticles.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/SmokeParticle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The default scene as the editor builds it (those of its nodes whose subsystems this test
// program lacks are left out), with the real clock, vortex set, ":SmokeParticles0",
// ":SmokeGPUParticles0", camera and manipulator, made afresh for each test; every type numbers
// its instances from 0.
class SmokeSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a command line, with its standard error captured into lastErrors.
    DagNode* run(const std::string& line);
    // Sets the clock to frame f and runs the scene's frame step.
    void stepTo(int f);
    // A vortex ring under the vortex set: a circle of radius r about center in the plane
    // across axis, fully present, of strength 1.
    DagNode* ring(const Pnt3d& center, double r, const Vec3d& axis, const std::string& set = ":VortexSet0");
    SmokeParticleList& list() { return *particles->particles(); }
    SmokeParticleList& gpuList() { return *gpu->particles(); }

    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // The path of one of the default files in the repository's data folder.
    static std::string dataPath(const char* name);

    NScene* root = nullptr;
    DagNode* clock = nullptr;
    DagNode* set = nullptr;
    NSmokeParticles* particles = nullptr;
    NSmokeGPUParticles* gpu = nullptr;
    std::string lastErrors;
};

// A sphere of that diameter at p, of that mass and age.
SmokeParticle particle(const Pnt3d& p, double diameter = 0.1, double mass = 0.001, double age = 1.0);

// Runs body with the standard output captured; returns it.
std::string capturedOutput(const std::function<void()>& body);
