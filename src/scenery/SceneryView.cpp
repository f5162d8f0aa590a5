/*
 * Helpers shared by the backdrop nodes. They wire a node to the scene's first camera and to its
 * parent's render input, decide who writes the camera link, find the connected camera, and bracket
 * drawing in screen space with a matching push and pop of GL state.
 */
#include "scenery/SceneryView.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"
#include "scene/NCamera.h"

#include <GL/gl.h>

#include <list>

void SceneryView::connectCamera(DagNode* node) {
    DagNode* root = DagNode::root();
    if (root != nullptr) {
        std::list<DagNode*> cameras;
        root->findDescendantsByType("Camera", cameras);
        // Only the first camera found is wired; any other cameras are left alone.
        if (!cameras.empty()) DagNode::wire(cameras.front(), "signal", node, "camera");
    }
    if (node->parent() != nullptr) DagNode::connect(node->parent(), "renderIn", node, "renderIn");
}

Plug::Writer SceneryView::writerOf(const DagNode* node, const Plug* plug, const char* viewedPath) {
    // Asked of the path, as the viewport and the renderer find the node: a scene being read
    // answers as it will when it stands.
    if (plug->name() == "camera" && node->path() == viewedPath) return Plug::Writer::ViewWiring;
    // Every other plug falls back to the base DagNode rule. The qualified call skips virtual
    // dispatch, so an override of writerOf is bypassed.
    return node->DagNode::writerOf(plug);
}

bool SceneryView::isOwnWiring(const Plug* plug, const Plug* source) {
    const DagNode* from = source != nullptr ? source->node() : nullptr;
    return plug->name() == "camera" && from != nullptr && from->typeId() == NCamera::id && source->name() == "signal";
}

DagNode* SceneryView::cameraOf(DagNode* node) {
    Plug* input = node->plug("camera");
    return input != nullptr ? input->inputNode() : nullptr;
}

void SceneryView::beginScreenSpace() {
    // Pushing the transform bit also saves the matrix mode, which the pop in endScreenSpace
    // restores after model-view was selected last.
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
