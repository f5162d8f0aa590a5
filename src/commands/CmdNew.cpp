#include "commands/CmdNew.h"

#include "graph/DagNode.h"

#include <iostream>

namespace {

// The type of the scene root: the one root is made by the main window and must not be
// replaced or duplicated by a command.
const char* const rootTypeName = "Scene";

DagNode::Creator creatorOf(const String& typeName) {
    if (typeName == rootTypeName) return nullptr;
    const auto& ids = DagNode::typeIdRegistry();
    const auto id = ids.find(typeName);
    if (id == ids.end() || id->second == 0) return nullptr;
    const auto& creators = DagNode::creatorRegistry();
    const auto creator = creators.find(id->second);
    return creator == creators.end() ? nullptr : creator->second;
}

}  // namespace

const String& CmdNew::staticTypeName() {
    static const String name("new");
    return name;
}

Command* CmdNew::create() { return new CmdNew(); }

CmdNew::~CmdNew() = default;

int CmdNew::typeId() const { return id; }

const String& CmdNew::typeName() const { return staticTypeName(); }

CmdNew::CmdNew() {
    addStringParameter(":", "path", 0);
    addStringParameter("type", 0);
}

int CmdNew::levelsMadeBy(const String& typeName) {
    const DagNode::Creator creator = creatorOf(typeName);
    if (creator == nullptr) return 0;
    DagNode* node = creator();
    const int levels = node->levelsMade();
    delete node;
    return levels;
}

DagNode* CmdNew::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const DagNode::Creator creator = creatorOf(stringParameter("type"));
    if (creator == nullptr) {
        std::cerr << "Error: invalid type" << std::endl;
        return nullptr;
    }
    // The parent is found before the node is made, so a failed line leaves nothing behind and
    // moves no name counter.
    DagNode* parent = DagNode::findNodeByPath(stringParameter("path"));
    if (parent == nullptr) {
        std::cerr << "Error: invalid path" << std::endl;
        return nullptr;
    }
    const String typeName = stringParameter("type");
    if (!DagNode::hasInstanceNumberLeft(DagNode::typeIdOf(typeName))) {
        std::cerr << "Error: no instance number left for type " << typeName << std::endl;
        return nullptr;
    }
    // Checked before the node is placed: its initialisation may nest further nodes.
    DagNode* node = creator();
    if (!DagNode::roomBelow(parent, node->levelsMade(), "a new node under " + parent->commandPath())) {
        delete node;
        return nullptr;
    }
    parent->adopt(node);
    DagNode::assignDefaultName(node);
    node->init();
    return node;
}
