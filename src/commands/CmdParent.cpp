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

// The link from.fromName -> to.toName, with null ends when either plug is missing.
Plug::Link linkOf(DagNode* from, const char* fromName, DagNode* to, const char* toName) {
    Plug* src = from->plug(fromName);
    Plug* dst = to->plug(toName);
    if (src == nullptr || dst == nullptr) return Plug::Link{};
    return Plug::Link{src, dst};
}

bool isComplete(const Plug::Link& link) { return link.source != nullptr; }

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
    if (!DagNode::roomBelow(parent, 1 + child->height(),
                            "putting " + child->commandPath() + " under " + parent->commandPath()))
        return nullptr;
    // A link is made only when both nodes have its plugs (otherwise any old input stays), and
    // the two are tested together before either is made, so a refused one changes nothing.
    const Plug::Link matrix = linkOf(parent, "matChild", child, "matParent");
    const Plug::Link render = linkOf(parent, "renderIn", child, "renderIn");
    if (isComplete(matrix) && Plug::refuses(matrix)) return nullptr;
    if (isComplete(render) && Plug::refuses(render, isComplete(matrix) ? &matrix : nullptr))
        return nullptr;
    if (isComplete(matrix)) Plug::connect(matrix.source, matrix.destination);
    if (isComplete(render)) Plug::connect(render.source, render.destination);
    parent->adopt(child);
    return nullptr;
}
