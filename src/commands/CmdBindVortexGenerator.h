#pragma once

#include "commands/Command.h"

// "bindvortexgenerator -obs1 G -obs2 P" (by default the first two selected nodes): puts the
// transform of ring emitter G under the control of ring path P, so that G's rings are made
// inside that control and steered along its path.
class CmdBindVortexGenerator : public Command {
public:
    static const int id = 75;
    static const String& staticTypeName();
    static Command* create();

    CmdBindVortexGenerator();
    ~CmdBindVortexGenerator() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
