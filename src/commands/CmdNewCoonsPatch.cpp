/*
 * Implements newcoonspatch. A single table supplies the four parameter names, their selection
 * positions 1 to 4 and the CoonsPatch inputs each curve is connected to.
 */
#include "commands/CmdNewCoonsPatch.h"

#include "commands/CurveSignal.h"
#include "graph/DagNode.h"

namespace {

const char* const curveNames[] = {"curve0", "curve1", "curve2", "curve3"};

}  // namespace

const String& CmdNewCoonsPatch::staticTypeName() {
    static const String name("newcoonspatch");
    return name;
}

Command* CmdNewCoonsPatch::create() { return new CmdNewCoonsPatch(); }

CmdNewCoonsPatch::~CmdNewCoonsPatch() = default;

int CmdNewCoonsPatch::typeId() const { return id; }

const String& CmdNewCoonsPatch::typeName() const { return staticTypeName(); }

CmdNewCoonsPatch::CmdNewCoonsPatch() {
    // curveNames[i] falls back to selected node i + 1; for example, curve0 takes the first
    // selected node and curve3 the fourth.
    for (int i = 0; i < 4; ++i) addStringParameter(curveNames[i], i + 1);
}

DagNode* CmdNewCoonsPatch::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    // A missing curve still leaves the patch; a node that is no curve leaves nothing.
    DagNode* curves[4];
    for (int i = 0; i < 4; ++i) curves[i] = DagNode::findNodeByPath(stringParameter(curveNames[i]));
    for (DagNode* curve : curves)
        if (!CurveSignal::acceptable(curve)) return nullptr;
    DagNode* patch = Command::execute("new -type CoonsPatch");
    if (patch == nullptr) return nullptr;
    // Curves are connected in table order, so curve i always lands on the patch input of the same
    // name.
    for (int i = 0; i < 4; ++i) CurveSignal::connect(curves[i], patch, curveNames[i]);
    return nullptr;
}
