#pragma once

#include "commands/Command.h"

// "connect -src N.attr -dst M.attr": the destination shares the source's value from now on.
class CmdConnect : public Command {
public:
    static const int id = 63;
    static const String& staticTypeName();
    static Command* create();

    CmdConnect();
    ~CmdConnect() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
