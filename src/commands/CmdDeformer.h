#pragma once

#include "commands/Command.h"

// "deformer -shape N" (without -shape: every selected node): puts each node under a Deformer
// (the one it already sits under, or a new one inserted between it and its parent) driven by
// one new swirling sweeper.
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
};
