#pragma once

#include "graph/DagNode.h"

#include <map>
#include <memory>
#include <vector>

class DataBlock;
class Plug;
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

    // Gives every plug of node the dependencies its type declares between plugs of those names,
    // of both kinds (DataBlock::affects, DataBlock::readsWithoutDirtying), and the writes it
    // declares (DataBlock::computeWrites), and no others, and the writers and the placed points
    // it declares (DataBlock::writtenBy, placedPoints), whatever the file it was read from
    // listed: what a node computes from is known from its type, and a file that emptied a list
    // could otherwise let in a link that feeds a plug back into what it is computed from. For a
    // node just read, before its links are checked. A node of a type without creator keeps what
    // it has.
    void imposeDependencies(DagNode* node);

    // The first step of conform, for a node just read whose links are not complete yet: the
    // plugs its type declares and it lacks are made as conform makes them, with one "Warning: "
    // line each, so that the links are checked on the plugs the node will have. Returns them;
    // the caller dirties what depends on them (Plug::setDirty) once the links are complete.
    std::vector<Plug*> restoreMissing(DagNode* node);

    // Whether conform keeps plug (of node) as it stands: a plug of a declared name and plug
    // type, the last of its name. What it replaces or drops goes with all its links.
    bool keeps(DagNode* node, const Plug* plug);

    // Gives node exactly the plugs its type declares, each of the declared plug type, so that
    // code reading a node's plug by name finds what the node's type made, whoever wrote the
    // plugs. A plug that is missing, or that is of another plug type, is replaced by a fresh one
    // made as the type makes it (default value, flags, and the dependencies between it and the
    // node's other declared plugs); a plug the type does not declare, or an earlier one of a
    // name that is repeated, is dropped. Each writes one "Warning: " line naming node and plug;
    // a plug that goes loses its links. The node's links must be complete (after a load's
    // fix-up pass): the dependents of a restored plug are dirtied. Returns the number of plugs
    // restored.
    int conform(DagNode* node);

private:
    static void dropUndeclared(DagNode* node, const DagNode& twin);
    // Replaces the plugs of the declared plugs' names by fresh ones made as the type makes them,
    // with the dependencies between them and the node's other plugs; returns the fresh ones.
    std::vector<Plug*> restore(DagNode* node, const std::vector<const Plug*>& declared);
    static void removePlug(DataBlock* block, Plug* plug);
    DagNode* twinOf(int typeId);
    std::unique_ptr<DagNode> makeTwin(int typeId) const;

    std::map<int, DagNode::Creator> creators_;
    std::map<int, std::unique_ptr<DagNode>> twins_;
};
