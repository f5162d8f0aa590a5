#pragma once

#include "graph/DagNode.h"
#include "math/Pnt3d.h"
#include "math/TwistLog.h"
#include "math/Vec3d.h"
#include "support/TwistExpect.h"
#include "vortex/NVortexRing.h"

#include <gtest/gtest.h>

#include <string>

// A small scene for the rings, independent of the vortex set's own implementation: a bare root,
// ":Clock0", and a field stand-in named "VortexSet0" whose total field ("ptotal" -> "rlogTotal")
// is its "uniform" twist plus the fields of the rings below it, and whose direct sum
// ("p" -> "rlog") is the same. It counts the total-field queries it answers.
class RingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a command line with its standard error captured into lastErrors.
    DagNode* run(const std::string& line);
    NVortexRing* newRing(const char* parentPath = ":VortexSet0");
    // The circle of radius r in the plane of ex, ey, as an emitter shapes a new ring; the ring
    // is made fully present (t between its fade-in and fade-out).
    static void makeCircle(NVortexRing* ring, const Pnt3d& center, double r, const Vec3d& ex = Vec3d(1, 0, 0),
                           const Vec3d& ey = Vec3d(0, 1, 0));
    static int ringCount(DagNode* parent);
    static int& fieldQueries();
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }

    DagNode* root = nullptr;
    DagNode* field = nullptr;
    DagNode* clock = nullptr;
    std::string lastErrors;
};

void expectPointNear(const Pnt3d& actual, const Pnt3d& expected, double tolerance);
