#pragma once

#include "commands/Command.h"

// "parent -child C -parent P" (by default the first and second selected nodes): P adopts C and
// drives its transform and render links. A node never becomes its own ancestor.
class CmdParent : public Command {
public:
    static const int id = 71;
    static const String& staticTypeName();
    static Command* create();

    CmdParent();
    ~CmdParent() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
