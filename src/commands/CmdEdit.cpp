/*
 * Implements edit as an EditorCommand whose only own behaviour is openEditor, which opens the
 * UserInterface attribute window on the given node.
 */
#include "commands/CmdEdit.h"

#include "commands/UserInterface.h"

const String& CmdEdit::staticTypeName() {
    static const String name("edit");
    return name;
}

Command* CmdEdit::create() { return new CmdEdit(); }

CmdEdit::~CmdEdit() = default;

int CmdEdit::typeId() const { return id; }

const String& CmdEdit::typeName() const { return staticTypeName(); }

CmdEdit::CmdEdit() = default;

void CmdEdit::openEditor(DagNode* node) { UserInterface::editAttributes(node); }
