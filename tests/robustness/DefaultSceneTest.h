#pragma once

#include "graph/DagNode.h"
#include "scene/NScene.h"

#include <gtest/gtest.h>

// A fresh root with the default scene, as the main window builds it, for each test; the node
// counters start from 0, so the default nodes are ":Clock0", ":VortexSet0" and the like.
class DefaultSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        DagNode::counterRegistry().clear();
        root_ = NScene::create();
        root_->init();
        DagNode::assignDefaultName(root_);
    }
    void TearDown() override {
        delete root_;
        if (DagNode::root() == root_) DagNode::root() = nullptr;
        DagNode::counterRegistry().clear();
    }

    DagNode* root_ = nullptr;
};
