#pragma once

#include "graph/DagNode.h"

#include <map>

// While it lives, no node can be created by type (the "new" command answers "invalid type"),
// the instance counters cannot move and the root pointer stays where it was: a node's
// initialisation can then run without building anything on the side. Blocks nest.
class CreationBlock {
public:
    CreationBlock();
    ~CreationBlock();
    CreationBlock(const CreationBlock&) = delete;
    CreationBlock& operator=(const CreationBlock&) = delete;

    // The creator that the registry held for typeId when the block began; null when none.
    DagNode::Creator creatorOf(int typeId) const;

private:
    std::map<int, DagNode::Creator> creators_;
    std::map<int, int> counters_;
    DagNode* root_;
};
