#pragma once

#include "commands/Command.h"

// "delete -path P": destroys the node at P with its subtree. The root is never deleted.
class CmdDelete : public Command {
public:
    static const int id = 64;
    static const String& staticTypeName();
    static Command* create();

    CmdDelete();
    ~CmdDelete() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
