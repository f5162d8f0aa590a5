#pragma once

#include "commands/EditorCommand.h"

// "edit -path N": opens an attribute editor window on the node N (an attribute part is ignored).
class CmdEdit : public EditorCommand {
public:
    static const int id = 70;
    static const String& staticTypeName();
    static Command* create();

    CmdEdit();
    ~CmdEdit() override;

    int typeId() const override;
    const String& typeName() const override;

protected:
    void openEditor(DagNode* node) override;
};
