/*
 * Before any use, the stored camera pointer is checked against the Camera nodes now found under
 * the root; only then is its "rendering" flag written and echoed.
 */
#include "ui/CameraSelector.h"

#include "graph/DagNode.h"

#include <algorithm>
#include <iostream>
#include <list>

bool CameraSelector::stillInScene() const {
    DagNode* root = DagNode::root();
    if (root == nullptr || camera_ == nullptr) return false;
    std::list<DagNode*> cameras;
    root->findDescendantsByType("Camera", cameras);
    // Membership is by pointer identity among all Camera descendants of the root.
    return std::find(cameras.begin(), cameras.end(), camera_) != cameras.end();
}

void CameraSelector::select(bool checked) {
    if (!stillInScene()) {
        std::cerr << "Error: the camera of this button is no longer in the scene." << std::endl;
        return;
    }
    camera_->setBool("rendering", checked);
    std::cout << camera_->path().c_str() << ".rendering = " << (camera_->getBool("rendering") ? 1 : 0) << std::endl;
}
