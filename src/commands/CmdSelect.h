#pragma once

#include "commands/Command.h"

// "select -level L -multiple -path N[.attr]": level 0 selects whole nodes (replacing the
// selection, or adding or removing one node with -multiple) and shows the gizmo on the node's
// Transform; level 1 selects one attribute of a node.
class CmdSelect : public Command {
public:
    static const int id = 56;
    static const String& staticTypeName();
    static Command* create();

    CmdSelect();
    ~CmdSelect() override;

    int typeId() const override;
    const String& typeName() const override;
    DagNode* run(const String& args) override;

    // The source of "sel" numbers for level-1 selections; lives for the whole process.
    static int selectionCounter;

    static void hideGizmo();
    static void attachGizmo(DagNode* node);
    static void detachGizmo(DagNode* node);

private:
    void selectNode(DagNode* node, bool multiple);
    void selectAttribute(DagNode* node, const String& path);
};
