/*
 * Implements deselect. It resets CmdSelect's shared selection counter, clears the selection from
 * the root downward and hides the gizmo, ignoring any arguments.
 */
#include "commands/CmdDeselect.h"

#include "commands/CmdSelect.h"
#include "graph/DagNode.h"

const String& CmdDeselect::staticTypeName() {
    static const String name("deselect");
    return name;
}

Command* CmdDeselect::create() { return new CmdDeselect(); }

CmdDeselect::~CmdDeselect() = default;

int CmdDeselect::typeId() const { return id; }

const String& CmdDeselect::typeName() const { return staticTypeName(); }

CmdDeselect::CmdDeselect() = default;

DagNode* CmdDeselect::run(const String&) {
    // The counter is reset even when there is no root to clear.
    CmdSelect::selectionCounter = 0;
    if (DagNode* root = DagNode::root()) DagNode::clearSelection(root);
    CmdSelect::hideGizmo();
    return nullptr;
}
