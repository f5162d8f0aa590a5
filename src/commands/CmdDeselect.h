#pragma once

#include "commands/Command.h"

// "deselect": clears the selection of the whole scene and hides the gizmo. Words after the
// command are ignored.
class CmdDeselect : public Command {
public:
    static const int id = 61;
    static const String& staticTypeName();
    static Command* create();

    CmdDeselect();
    ~CmdDeselect() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
