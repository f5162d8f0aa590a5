#pragma once

#include "commands/Command.h"

// "controlgenerator -shape G" (by default the first selected node): makes the ring emitter G
// sway with a new aim control that drives its "dst" around its "src", frame by frame.
class CmdControlGenerator : public Command {
public:
    static const int id = 73;
    static const String& staticTypeName();
    static Command* create();

    CmdControlGenerator();
    ~CmdControlGenerator() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
