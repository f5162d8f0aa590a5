#include "commands/CmdEditCurve.h"

#include "commands/AttributePath.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdEditCurve::staticTypeName() {
    static const String name("editcurve");
    return name;
}

Command* CmdEditCurve::create() { return new CmdEditCurve(); }

CmdEditCurve::~CmdEditCurve() = default;

int CmdEditCurve::typeId() const { return id; }

const String& CmdEditCurve::typeName() const { return staticTypeName(); }

CmdEditCurve::CmdEditCurve() { addStringParameter("path", 0); }

DagNode* CmdEditCurve::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String path = stringParameter("path");
    DagNode* node = DagNode::findNodeByPath(AttributePath(path).nodePart());
    if (node == nullptr) {
        std::cerr << "Error: " << path << " does not exist." << std::endl;
        return nullptr;
    }
    UserInterface::editCurves(node);
    return nullptr;
}
