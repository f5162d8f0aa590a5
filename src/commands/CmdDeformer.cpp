/*
 * Implements deformer. It collects the target nodes, drops the root and checks depth room for
 * every node up front. It then makes one SwirlingSweeper, and for each node reuses the Deformer
 * above it or inserts a new one between the node and its parent. Finally it wires renderIn, the
 * matrix and the sweeper, with linkWherePresent skipping any link whose plugs are missing.
 */
#include "commands/CmdDeformer.h"

#include "commands/RingPath.h"
#include "graph/DagNode.h"

#include <iostream>
#include <list>

const String& CmdDeformer::staticTypeName() {
    static const String name("deformer");
    return name;
}

Command* CmdDeformer::create() { return new CmdDeformer(); }

CmdDeformer::~CmdDeformer() = default;

int CmdDeformer::typeId() const { return id; }

const String& CmdDeformer::typeName() const { return staticTypeName(); }

CmdDeformer::CmdDeformer() { addStringParameter("shape", 0); }

DagNode* CmdDeformer::run(const String& args) {
    std::list<DagNode*> shapes;
    String message("");
    // A failed parse is not an error when something is selected: the selection replaces -shape,
    // and the parse message is printed only when both are missing. A -shape path that names no
    // node leaves the list empty, so nothing happens.
    if (parseParameters(args, message)) {
        if (DagNode* shape = DagNode::findNodeByPath(stringParameter("shape"))) shapes.push_back(shape);
    } else {
        DagNode::selection(shapes);
        if (shapes.empty()) {
            std::cerr << "Error: " << message << std::endl;
            return nullptr;
        }
    }
    shapes.remove_if([](const DagNode* shape) { return shape->parent() == nullptr; });  // the root stays
    if (shapes.empty()) return nullptr;
    // Every new Deformer moves a subtree one level down: all are checked before anything is made.
    for (const DagNode* shape : shapes) {
        const bool fits = !insertsDeformer(shape)
            || DagNode::roomBelow(shape, 1 + shape->height(), "a deformer above " + shape->commandPath());
        if (!fits) return nullptr;
    }
    DagNode* sweeper = Command::execute("new -type SwirlingSweeper");
    if (sweeper == nullptr) return nullptr;
    for (DagNode* shape : shapes) {
        DagNode* above = shape->parent();
        DagNode* deformer = above;
        if (insertsDeformer(shape)) {
            deformer = Command::execute("new -type Deformer");
            if (deformer == nullptr) return nullptr;
            // The old parent adopts the Deformer before the Deformer adopts the node, which places
            // it between the two.
            above->adopt(deformer);
            deformer->adopt(shape);
            linkWherePresent(above, "renderIn", deformer, "renderIn");
            linkWherePresent(above, "matChild", deformer, "matParent");
        }
        linkWherePresent(deformer, "renderIn", shape, "renderIn");
        if (shape->plug("deformer") != nullptr)
            DagNode::connect(deformer, "shape", shape, "deformer");
        else
            std::cerr << "Warning: " << shape->path()
                      << " takes no deformer input: its Deformer is wired but moves nothing." << std::endl;
        // Every Deformer, new or reused, is driven by the one sweeper made above.
        DagNode::connect(sweeper, "deformer", deformer, "ss");
    }
    return nullptr;
}

bool CmdDeformer::insertsDeformer(const DagNode* shape) { return !RingPath::isOfType(shape->parent(), "Deformer"); }

void CmdDeformer::linkWherePresent(DagNode* from, const char* fromName, DagNode* to, const char* toName) {
    if (from->plug(fromName) != nullptr && to->plug(toName) != nullptr) DagNode::connect(from, fromName, to, toName);
}
