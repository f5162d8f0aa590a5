#pragma once

#include "commands/EditorCommand.h"

// "editcurve -path N": opens a curve editor window on the node N.
class CmdEditCurve : public EditorCommand {
public:
    static const int id = 82;
    static const String& staticTypeName();
    static Command* create();

    CmdEditCurve();
    ~CmdEditCurve() override;

    int typeId() const override;
    const String& typeName() const override;

protected:
    void openEditor(DagNode* node) override;
};
