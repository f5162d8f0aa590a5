#pragma once

#include "graph/DagNode.h"

#include <map>
#include <memory>

// The plugs that a node type declares, read off a twin: a detached node of the type whose
// initialisation ran while node creation was blocked and the root pointer was null, so that it
// reached nothing of the scene and built nothing on the side (what it wrote to the error stream
// is dropped). One object makes at most one such twin per type, on first use, with the creators
// that were registered when the object was made.
//
// Nodes that did not come from their own initialisation (read from a scene file, or written by
// an older version of their type) are measured against the twin of their type.
class DeclaredPlugs {
public:
    DeclaredPlugs();
    ~DeclaredPlugs();
    DeclaredPlugs(const DeclaredPlugs&) = delete;
    DeclaredPlugs& operator=(const DeclaredPlugs&) = delete;

    // Whether node lacks a plug (by name) that its type declares.
    bool lacksAny(DagNode* node);

    // Gives node every plug its type declares, each of the declared plug type. A plug that is
    // missing, or that is of another plug type, is replaced by a fresh one made as the type makes
    // it (default value, flags, and the dependencies between it and the node's other declared
    // plugs), after one "Warning: " line naming node and plug; the plug of another type loses
    // its links. Plugs that the type does not declare stay as they are. The node's links must be
    // complete (after a load's fix-up pass): the dependents of a restored plug are dirtied.
    // Returns the number of plugs restored.
    int conform(DagNode* node);

private:
    DagNode* twinOf(int typeId);
    std::unique_ptr<DagNode> makeTwin(int typeId) const;

    std::map<int, DagNode::Creator> creators_;
    std::map<int, std::unique_ptr<DagNode>> twins_;
};
