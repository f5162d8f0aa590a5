#pragma once

#include "commands/Command.h"

// "passiton -checkpoint C -controlCurve P" (by default the first two selected nodes): makes the
// ring checkpoint C hand the rings it captures to the control of ring path P, and starts that
// path at the checkpoint's centre.
class CmdPassItOn : public Command {
public:
    static const int id = 76;
    static const String& staticTypeName();
    static Command* create();

    CmdPassItOn();
    ~CmdPassItOn() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
