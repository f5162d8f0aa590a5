/*
 * Implements constraintcurves. Once both curves pass CurveSignal::acceptable, it makes a
 * CurveConstraint through "new" and clears front0 or front1 when -back0 or -back1 is given. It
 * then feeds curve1 into the constraint's curve0 input and curve2 into its curve1 input.
 */
#include "commands/CmdConstraintCurves.h"

#include "commands/CurveSignal.h"
#include "graph/DagNode.h"

const String& CmdConstraintCurves::staticTypeName() {
    static const String name("constraintcurves");
    return name;
}

Command* CmdConstraintCurves::create() { return new CmdConstraintCurves(); }

CmdConstraintCurves::~CmdConstraintCurves() = default;

int CmdConstraintCurves::typeId() const { return id; }

const String& CmdConstraintCurves::typeName() const { return staticTypeName(); }

CmdConstraintCurves::CmdConstraintCurves() {
    addStringParameter("curve1", 1);
    addStringParameter("curve2", 2);
    addSignalParameter("back0");
    addSignalParameter("back1");
}

DagNode* CmdConstraintCurves::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* source = DagNode::findNodeByPath(stringParameter("curve1"));
    DagNode* target = DagNode::findNodeByPath(stringParameter("curve2"));
    // Both curves are checked before the constraint is made, so a rejected curve leaves no stray
    // constraint behind.
    if (!CurveSignal::acceptable(source) || !CurveSignal::acceptable(target)) return nullptr;
    DagNode* constraint = Command::execute("new -type CurveConstraint");
    if (constraint == nullptr) return nullptr;
    // A flag only ever clears front0 or front1; without it the constraint keeps the value its type
    // starts with.
    if (signalParameter("back0")) constraint->setBool("front0", false);
    if (signalParameter("back1")) constraint->setBool("front1", false);
    CurveSignal::connect(source, constraint, "curve0");
    CurveSignal::connect(target, constraint, "curve1");
    return nullptr;
}
