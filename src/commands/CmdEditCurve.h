#pragma once

#include "commands/Command.h"

// "editcurve -path N": opens a curve editor window on the node N.
class CmdEditCurve : public Command {
public:
    static const int id = 82;
    static const String& staticTypeName();
    static Command* create();

    CmdEditCurve();
    ~CmdEditCurve() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
