/*
 * Implements editcurve on the same EditorCommand pattern as edit, except that its openEditor
 * override opens the UserInterface curve editor window on the node.
 */
#include "commands/CmdEditCurve.h"

#include "commands/UserInterface.h"

const String& CmdEditCurve::staticTypeName() {
    static const String name("editcurve");
    return name;
}

Command* CmdEditCurve::create() { return new CmdEditCurve(); }

CmdEditCurve::~CmdEditCurve() = default;

int CmdEditCurve::typeId() const { return id; }

const String& CmdEditCurve::typeName() const { return staticTypeName(); }

CmdEditCurve::CmdEditCurve() = default;

void CmdEditCurve::openEditor(DagNode* node) { UserInterface::editCurves(node); }
