#pragma once

#include "commands/Command.h"

// "deformer -shape N" (without -shape: every selected node): puts each node under a Deformer
// (the one it already sits under, or a new one inserted between it and its parent) driven by
// one new swirling sweeper. A node without a "deformer" input gets its Deformer with a warning:
// no node type of the system takes one yet.
class CmdDeformer : public Command {
public:
    static const int id = 72;
    static const String& staticTypeName();
    static Command* create();

    CmdDeformer();
    ~CmdDeformer() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

private:
    // Whether the node gets a new Deformer (it does not sit under one already).
    static bool insertsDeformer(const DagNode* shape);
    // The link from.fromName -> to.toName when both nodes have those plugs, as "parent" makes
    // its links: the nodes a Deformer goes between need not have them all.
    static void linkWherePresent(DagNode* from, const char* fromName, DagNode* to, const char* toName);
};
