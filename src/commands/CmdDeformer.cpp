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
    if (parseParameters(args, message)) {
        if (DagNode* shape = DagNode::findNodeByPath(stringParameter("shape"))) shapes.push_back(shape);
    } else {
        DagNode::selection(shapes);
        if (shapes.empty()) {
            std::cerr << "Error: " << message << std::endl;
            return nullptr;
        }
    }
    if (shapes.empty()) return nullptr;
    DagNode* sweeper = Command::execute("new -type SwirlingSweeper");
    if (sweeper == nullptr) return nullptr;
    for (DagNode* shape : shapes) {
        DagNode* above = shape->parent();
        if (above == nullptr) continue;  // the root stays where it is
        DagNode* deformer = above;
        if (!RingPath::isOfType(above, "Deformer")) {
            deformer = Command::execute("new -type Deformer");
            if (deformer == nullptr) return nullptr;
            above->adopt(deformer);
            deformer->adopt(shape);
            DagNode::connect(above, "renderIn", deformer, "renderIn");
            DagNode::connect(above, "matChild", deformer, "matParent");
        }
        DagNode::connect(deformer, "renderIn", shape, "renderIn");
        DagNode::connect(deformer, "shape", shape, "deformer");
        DagNode::connect(sweeper, "deformer", deformer, "ss");
    }
    return nullptr;
}
