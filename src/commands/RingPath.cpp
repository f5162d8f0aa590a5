/*
 * Finds the control that owns a picked curve: the node must be a Bezier3d and its parent a
 * CurrentControl, and each check guards against null.
 */
#include "commands/RingPath.h"

#include "graph/DagNode.h"

bool RingPath::isOfType(const DagNode* node, const char* typeName) {
    return node != nullptr && node->typeName() == typeName;
}

DagNode* RingPath::controlOf(DagNode* node) {
    if (!isOfType(node, "Bezier3d")) return nullptr;
    DagNode* control = node->parent();
    return isOfType(control, "CurrentControl") ? control : nullptr;
}

