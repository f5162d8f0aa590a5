#pragma once

#include "graph/DagNode.h"

#include <gtest/gtest.h>

#include <string>

// A bare root with ":Clock0" and ":VortexSet0", the real scene, vortex and flow-source types
// registered, for the wind and the aim control.
class WindSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static DagNode* run(const std::string& line);
    static DagNode* node(const char* path) { return DagNode::findNodeByPath(path); }

    DagNode* root = nullptr;
};
