#include "commands/CmdTranslate.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugPnt3d.h"
#include "math/Mat4d.h"

#include <iostream>
#include <list>

namespace {

// The displacement d carried into the frame below transform: the linear part of the inverse
// of its world matrix. False (with the matrix message) when that matrix cannot be inverted.
bool toLocalFrame(DagNode* transform, const Vec3d& d, Vec3d& local) {
    Mat4d inverse;
    if (!transform->getMat4d("matChild").tryInverse(inverse)) {
        std::cerr << "Singular matrix" << std::endl;
        return false;
    }
    local = Vec3d(inverse[0] * d.x + inverse[4] * d.y + inverse[8] * d.z,
                  inverse[1] * d.x + inverse[5] * d.y + inverse[9] * d.z,
                  inverse[2] * d.x + inverse[6] * d.y + inverse[10] * d.z);
    return true;
}

void addToDouble(DagNode* node, const char* name, double delta) {
    node->setDouble(name, node->getDouble(name) + delta);
}

// Moves the selected points of node by d (in the node's own frame); answers whether node had a
// selected point. A point under a singular Transform stays where it is but still counts: the
// user asked to move that point, not its Transform.
bool moveSelectedPoints(DagNode* node, const Vec3d& d) {
    bool hadPoint = false;
    for (Plug* plug : node->dataBlock()->plugs()) {
        std::list<Plug*> points;
        plug->collectByType(PlugPnt3d::id, points);
        for (Plug* point : points) {
            if (!point->isSelected()) continue;
            hadPoint = true;
            Vec3d local = d;
            DagNode* transform = node->findAncestorByType("Transform");
            if (transform != nullptr && !toLocalFrame(transform, d, local)) continue;
            point->setPnt3d(point->getPnt3d() + local);
        }
    }
    return hadPoint;
}

void moveNearestTransform(DagNode* node, const Vec3d& d) {
    DagNode* transform = node->findAncestorByType("Transform");
    if (transform == nullptr) return;
    addToDouble(transform, "tx", d.x);
    addToDouble(transform, "ty", d.y);
    addToDouble(transform, "tz", d.z);
}

}  // namespace

const String& CmdTranslate::staticTypeName() {
    static const String name("translate");
    return name;
}

Command* CmdTranslate::create() { return new CmdTranslate(); }

CmdTranslate::~CmdTranslate() = default;

int CmdTranslate::typeId() const { return id; }

const String& CmdTranslate::typeName() const { return staticTypeName(); }

CmdTranslate::CmdTranslate() {
    addPnt3dParameter("p0");
    addPnt3dParameter("p1");
}

DagNode* CmdTranslate::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const Pnt3d p0 = pnt3dParameter("p0");
    const Pnt3d p1 = pnt3dParameter("p1");
    DagNode* gizmo = DagNode::findNodeByPath(":Gizmo0");
    if (gizmo != nullptr && gizmo->getBool("visible")) {
        gizmo->setPnt3d("p0", p0);
        gizmo->setPnt3d("p1", p1);
        gizmo->update("update");
        return nullptr;
    }
    const Vec3d d = p1 - p0;
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    for (DagNode* node : selected) {
        if (!moveSelectedPoints(node, d)) moveNearestTransform(node, d);
    }
    return nullptr;
}
