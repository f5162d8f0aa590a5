#pragma once

#include "commands/Command.h"

// "set -path N.attr -value V": writes an Int or Double attribute (or element) from text.
class CmdSet : public Command {
public:
    static const int id = 62;
    static const String& staticTypeName();
    static Command* create();

    CmdSet();
    ~CmdSet() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
