/*
 * Parses the path parameter, finds the node that the path's node part names, and hands it to the
 * subclass's openEditor. run returns null on every path.
 */
#include "commands/EditorCommand.h"

#include "commands/AttributePath.h"
#include "graph/DagNode.h"

#include <iostream>

EditorCommand::EditorCommand() { addStringParameter("path", 0); }

EditorCommand::~EditorCommand() = default;

DagNode* EditorCommand::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String path = stringParameter("path");
    DagNode* node = DagNode::findNodeByPath(AttributePath(path).nodePart());
    if (node == nullptr) {
        std::cerr << "Error: " << path << " does not exist." << std::endl;
        return nullptr;
    }
    openEditor(node);
    return nullptr;
}
