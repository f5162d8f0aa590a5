#pragma once

#include "commands/Command.h"

// "constraintcurves -curve1 S -curve2 T [-back0] [-back1]" (by default the first two selected
// nodes): a CurveConstraint that copies an end of curve S onto an end of curve T each frame,
// the front ends unless -back0 / -back1 pick the back end of that curve.
class CmdConstraintCurves : public Command {
public:
    static const int id = 77;
    static const String& staticTypeName();
    static Command* create();

    CmdConstraintCurves();
    ~CmdConstraintCurves() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
