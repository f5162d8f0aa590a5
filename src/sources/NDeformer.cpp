/*
 * Answers a deformer's computed plugs by name. "renderOut" draws the children under "matParent",
 * and "matChild" copies "matParent" unchanged. "y" is this node's answer for the point in "x", and
 * "shape" refreshes the sweeper on "ss" before signalling.
 */
#include "sources/NDeformer.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Mat4d.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

const String& NDeformer::staticTypeName() {
    static const String name("Deformer");
    return name;
}

DagNode* NDeformer::create() { return new NDeformer(); }

// The links are made by the command that assembles a deformation, not here.
void NDeformer::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "matChild", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "x", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "y", false, true);
    block->addSignal("ss", false, true);
    block->addSignal("shape", false, true);
    block->affects("renderIn", "renderOut");
    block->affects("matParent", "matChild");
    block->affects("x", "y");
    // A new or changed sweeper must not leave an old answer for the same query point.
    block->affects("ss", "y");
    block->affects("ss", "shape");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("matParent", "renderOut");
}

void NDeformer::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut") {
        draw();
    } else if (name == "matChild") {
        setMat4d("matChild", getMat4d("matParent"));
    } else if (name == "y") {
        computeDeformedPoint();
    } else if (name == "shape") {
        // The sweeper is brought up to date first, so a reader woken by "shape" finds it current.
        update("ss");
        setSignal("shape");
    }
}

void NDeformer::computeDeformedPoint() {
    const Pnt3d x = getPnt3d("x");
    DagNode* sweeper = plug("ss")->inputNode();
    // A linked node without both an "x" and a "y" plug counts as no sweeper, and the point passes
    // through.
    if (sweeper == nullptr || sweeper->plug("x") == nullptr || sweeper->plug("y") == nullptr) {
        setPnt3d("y", x);
        return;
    }
    // The sweeper's "x" must be set before its "y" is read, so its answer is for this point.
    sweeper->setPnt3d("x", x);
    setPnt3d("y", sweeper->getPnt3d("y"));
}

void NDeformer::draw() {
    getInt("renderIn");
    setSignal("renderOut");
    const Mat4d matParent = getMat4d("matParent");
    pushPickName();
    glPushMatrix();
    glMultMatrixd(matParent.data());
    // Only children with a "renderOut" plug are drawn, each inside the matrix pushed above.
    for (DagNode* child : children())
        if (child->plug("renderOut") != nullptr) child->update("renderOut");
    glPopMatrix();
    popPickName();
}
