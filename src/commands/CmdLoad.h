#pragma once

#include "commands/Command.h"

// "load -file F": replaces the scene below the root by the one in F. The file is checked whole
// before anything is replaced, so a file that fails anywhere leaves the scene as it was.
class CmdLoad : public Command {
public:
    static const int id = 66;
    static const String& staticTypeName();
    static Command* create();

    CmdLoad();
    ~CmdLoad() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // What "load -file" does, for a file name taken whole (it may hold blanks): true when
    // the scene was replaced.
    static bool loadFile(const String& file);
};
