#pragma once

#include "commands/Command.h"

// "new -type T -path P": creates a node of a registered type under the node at P (the root by
// default), names it and runs its initialisation; answers the new node.
class CmdNew : public Command {
public:
    static const int id = 59;
    static const String& staticTypeName();
    static Command* create();

    CmdNew();
    ~CmdNew() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // The levels a node of that type brings below its parent (DagNode::levelsMade); 0 for a
    // type "new" does not make.
    static int levelsMadeBy(const String& typeName);
};
