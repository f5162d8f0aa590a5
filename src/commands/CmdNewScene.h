#pragma once

#include "commands/Command.h"

// "newscene": throws the scene away and builds the default scene again on the same root.
class CmdNewScene : public Command {
public:
    static const int id = 67;
    static const String& staticTypeName();
    static Command* create();

    CmdNewScene();
    ~CmdNewScene() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
