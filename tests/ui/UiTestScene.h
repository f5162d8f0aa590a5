#pragma once

#include "graph/DagNode.h"
#include "scene/NScene.h"

// A root scene with its default scene, as the main window builds it, for widgets tested without
// the window. Removing it leaves no root behind and numbers every type from 0 again, so each
// test finds ":Clock0" and ":Gizmo0".
class UiTestScene {
public:
    UiTestScene() : root_(NScene::create()) {
        root_->init();
        DagNode::assignDefaultName(root_);
    }
    ~UiTestScene() {
        if (DagNode::root() == root_) DagNode::root() = nullptr;
        delete root_;
        DagNode::counterRegistry().clear();
    }
    UiTestScene(const UiTestScene&) = delete;
    UiTestScene& operator=(const UiTestScene&) = delete;

    DagNode* root() const { return root_; }
    static DagNode* clock() { return DagNode::findNodeByPath(":Clock0"); }

private:
    DagNode* root_;
};
