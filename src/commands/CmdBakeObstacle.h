#pragma once

#include "commands/Command.h"

// "bakeobstacle -obs N": writes the boundary matrix of the Obstacle N (by default the first
// selected node) into a ".mat" file that the user names in a save dialog, and points the
// obstacle's "matrixfile" at it. The file is written as every file the program saves is
// (SafeFileWriter), so a failed write leaves both the file and the obstacle as they were.
class CmdBakeObstacle : public Command {
public:
    static const int id = 74;
    static const String& staticTypeName();
    static Command* create();

    CmdBakeObstacle();
    ~CmdBakeObstacle() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // The name the file gets from the one the user chose: ".mat" appended unless the name
    // contains it somewhere already.
    static String withMatrixExtension(const String& chosen);
};
