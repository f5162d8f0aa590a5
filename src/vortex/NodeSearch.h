#pragma once

#include "graph/DagNode.h"

#include <vector>

// The children of a node, or its descendants in pre-order, whose type has the given name,
// appended to a vector. Unlike DagNode's own searches these build no list and no String, so a
// search made every frame into a vector that keeps its storage allocates nothing.
class NodeSearch {
public:
    static void appendChildren(const DagNode* node, const char* typeName, std::vector<DagNode*>& nodes) {
        for (DagNode* child : node->children())
            if (child->typeName() == typeName) nodes.push_back(child);
    }
    static void appendDescendants(const DagNode* node, const char* typeName, std::vector<DagNode*>& nodes) {
        for (DagNode* child : node->children()) {
            if (child->typeName() == typeName) nodes.push_back(child);
            appendDescendants(child, typeName, nodes);
        }
    }
};
