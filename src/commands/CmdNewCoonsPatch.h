#pragma once

#include "commands/Command.h"

// "newcoonspatch -curve0 A -curve1 B -curve2 C -curve3 D" (by default the first four selected
// nodes, in selection order): a CoonsPatch spanned by the four curves.
class CmdNewCoonsPatch : public Command {
public:
    static const int id = 78;
    static const String& staticTypeName();
    static Command* create();

    CmdNewCoonsPatch();
    ~CmdNewCoonsPatch() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
