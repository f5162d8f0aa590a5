#pragma once

#include "commands/Command.h"

// "newmesh -file F": a new Mesh node (under its own Transform) that reads F; answers the node.
class CmdNewMesh : public Command {
public:
    static const int id = 81;
    static const String& staticTypeName();
    static Command* create();

    CmdNewMesh();
    ~CmdNewMesh() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
