#pragma once

#include "graph/DagNode.h"
#include "math/Mat3d.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "support/TwistExpect.h"
#include "vortex/NVortexSet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The stand-ins' zero spin and velocity.
const Vec3d Zero(0, 0, 0);

// A scene for the vortex set alone: a bare root, ":Clock0" and ":VortexSet0", with stand-ins
// for the field sources of other subsystems under their real type names ("VortexRing", "Wind",
// "Noise", "Turbulence", "CurrentControl", "RingCheckpoint", "Obstacle", and a ring emitter
// "CurrentGenerator" whose "twist" marks the rings it is linked into) and a particle-list
// plug type under "SmokeParticles". Each stand-in source has the affine twist field
// rlog(x) = (w, v + grad x), set through its plugs "w", "v" and "grad". The stand-ins take the
// registry places of those names only while a test runs.
class VortexSetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    DagNode* run(const std::string& line);
    // A stand-in of that type under the node at parentPath, with field (w, v + grad x).
    DagNode* source(const char* type, const char* parentPath, const Vec3d& w, const Vec3d& v,
                    const Mat3d& grad = Mat3d());
    // The particle positions that ":VortexSet0".sp will read (through a connected list node).
    void setParticles(const std::vector<Pnt3d>& positions);
    void setFrame(int f);
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }
    // The affine field of the stand-ins, in closed form.
    static TwistLog affine(const Vec3d& w, const Vec3d& v, const Mat3d& grad, const Pnt3d& x);
    // What the stand-ins did, in order: "update <name>", "rlog <name>".
    static std::vector<std::string>& log();
    std::vector<std::string> logged(const std::string& prefix) const;

    DagNode* root = nullptr;
    DagNode* clock = nullptr;
    NVortexSet* set = nullptr;
    std::string lastErrors;

private:
    struct Saved {
        bool had;
        DagNode::Creator creator;
        String name;
    };
    std::map<int, Saved> savedNodes_;
    std::map<String, int> savedIds_;
    bool hadParticlePlug_ = false;
    void* savedParticlePlug_ = nullptr;
};
