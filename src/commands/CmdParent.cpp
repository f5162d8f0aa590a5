#include "commands/CmdParent.h"

#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <iostream>

namespace {

bool isSelfOrAncestor(const DagNode* candidate, const DagNode* node) {
    for (const DagNode* n = node; n != nullptr; n = n->parent()) {
        if (n == candidate) return true;
    }
    return false;
}

// Connects from.fromName to to.toName when both plugs exist; otherwise any old input stays.
void linkIfBothHave(DagNode* from, const char* fromName, DagNode* to, const char* toName) {
    Plug* src = from->plug(fromName);
    Plug* dst = to->plug(toName);
    if (src != nullptr && dst != nullptr) Plug::connect(src, dst);
}

}  // namespace

const String& CmdParent::staticTypeName() {
    static const String name("parent");
    return name;
}

Command* CmdParent::create() { return new CmdParent(); }

CmdParent::~CmdParent() = default;

int CmdParent::typeId() const { return id; }

const String& CmdParent::typeName() const { return staticTypeName(); }

CmdParent::CmdParent() {
    addStringParameter("child", 1);
    addStringParameter("parent", 2);
}

DagNode* CmdParent::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String parentPath = stringParameter("parent");
    const String childPath = stringParameter("child");
    DagNode* parent = DagNode::findNodeByPath(parentPath);
    if (parent == nullptr) {
        std::cerr << "Error: " << parentPath << " is not a valid path." << std::endl;
        return nullptr;
    }
    DagNode* child = DagNode::findNodeByPath(childPath);
    if (child == nullptr) {
        std::cerr << "Error: " << childPath << " is not a valid path." << std::endl;
        return nullptr;
    }
    // The tree must stay a tree: every lookup and the destructor would loop on a cycle.
    if (isSelfOrAncestor(child, parent)) {
        std::cerr << "Error: " << childPath << " cannot be put under " << parentPath
                  << ", which is itself or lies below it." << std::endl;
        return nullptr;
    }
    linkIfBothHave(parent, "matChild", child, "matParent");
    linkIfBothHave(parent, "renderIn", child, "renderIn");
    parent->adopt(child);
    return nullptr;
}
