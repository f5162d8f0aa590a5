/*
 * Swaps the creator registry out, leaving it empty, and copies counters and root; the destructor
 * swaps the creators back and restores both copies.
 */
#include "graph/CreationBlock.h"

CreationBlock::CreationBlock() : counters_(DagNode::counterRegistry()), root_(DagNode::root())
{
    creators_.swap(DagNode::creatorRegistry());
}

CreationBlock::~CreationBlock()
{
    creators_.swap(DagNode::creatorRegistry());
    DagNode::counterRegistry() = counters_;
    DagNode::root() = root_;
}

DagNode::Creator CreationBlock::creatorOf(int typeId) const
{
    const auto found = creators_.find(typeId);
    return found == creators_.end() ? nullptr : found->second;
}
