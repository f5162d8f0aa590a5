#pragma once

#include "commands/Command.h"

// "translate -p0 x y z -p1 x y z": drags by p1 - p0, through the gizmo when it is shown, else
// by moving the selected points or the Transforms above the selected nodes.
class CmdTranslate : public Command {
public:
    static const int id = 58;
    static const String& staticTypeName();
    static Command* create();

    CmdTranslate();
    ~CmdTranslate() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
