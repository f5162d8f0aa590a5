#pragma once

#include "commands/Command.h"

// "save -file F": writes the whole scene to F. The file is written beside the target and renamed
// over it only when every write succeeded, so a failure never damages an existing file.
class CmdSave : public Command {
public:
    static const int id = 65;
    static const String& staticTypeName();
    static Command* create();

    CmdSave();
    ~CmdSave() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // What "save -file" does, for a file name taken whole (it may hold blanks): true when
    // the file was written.
    static bool saveFile(const String& file);
};
