#pragma once

#include "commands/Command.h"

// "attachcontrol -control1 A -control2 B" (by default the first two selected nodes): chains
// two ring paths, so that the second starts where the first ends and leaves it in the same
// direction, and rings running off the first path go to the second control.
class CmdAttachControl : public Command {
public:
    static const int id = 80;
    static const String& staticTypeName();
    static Command* create();

    CmdAttachControl();
    ~CmdAttachControl() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
