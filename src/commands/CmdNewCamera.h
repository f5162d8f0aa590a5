#pragma once

#include "commands/Command.h"

// "newcamera": a camera 5 units up the y axis, kept looking at a new locator by an aim
// constraint that drives the rotation of the camera's Transform.
class CmdNewCamera : public Command {
public:
    static const int id = 79;
    static const String& staticTypeName();
    static Command* create();

    CmdNewCamera();
    ~CmdNewCamera() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;
};
