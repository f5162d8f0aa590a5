/*
 * Implements delete. It resolves -path, refuses an unknown path or the scene root, and otherwise
 * destroys the node, which per the header takes its subtree with it.
 */
#include "commands/CmdDelete.h"

#include "graph/DagNode.h"

#include <iostream>

const String& CmdDelete::staticTypeName() {
    static const String name("delete");
    return name;
}

Command* CmdDelete::create() { return new CmdDelete(); }

CmdDelete::~CmdDelete() = default;

int CmdDelete::typeId() const { return id; }

const String& CmdDelete::typeName() const { return staticTypeName(); }

CmdDelete::CmdDelete() { addStringParameter("path", 0); }

DagNode* CmdDelete::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String path = stringParameter("path");
    DagNode* node = DagNode::findNodeByPath(path);
    if (node == nullptr) {
        std::cerr << "Error: invalid path" << std::endl;
        return nullptr;
    }
    // The rest of the program holds on to the root for the whole run.
    if (node == DagNode::root()) {
        std::cerr << "Error: the scene root cannot be deleted" << std::endl;
        return nullptr;
    }
    // Deleted at once; the command hands back no node, so nothing here keeps the pointer
    // afterwards.
    delete node;
    return nullptr;
}
