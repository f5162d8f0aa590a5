#include "scenery/SceneryView.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <GL/gl.h>

#include <list>

void SceneryView::connectCamera(DagNode* node) {
    DagNode* root = DagNode::root();
    if (root != nullptr) {
        std::list<DagNode*> cameras;
        root->findDescendantsByType("Camera", cameras);
        if (!cameras.empty()) DagNode::connect(cameras.front(), "signal", node, "camera");
    }
    if (node->parent() != nullptr) DagNode::connect(node->parent(), "renderIn", node, "renderIn");
}

DagNode* SceneryView::cameraOf(DagNode* node) {
    Plug* input = node->plug("camera");
    return input != nullptr ? input->inputNode() : nullptr;
}

void SceneryView::beginScreenSpace() {
    glPushAttrib(GL_TRANSFORM_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void SceneryView::endScreenSpace() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
