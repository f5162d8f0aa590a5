#pragma once

#include "commands/Command.h"

// The commands that open an editor window on one node: "-path N" names the node (an attribute
// part is ignored); a path that names no node is an error and opens nothing.
class EditorCommand : public Command {
public:
    EditorCommand();
    ~EditorCommand() override;

    DagNode* run(const String& args) override;

protected:
    virtual void openEditor(DagNode* node) = 0;
};
