/*
 * Registers the "passiton" command, whose run checks its two named nodes and then makes two links:
 * the path's control feeds the checkpoint, and the checkpoint's centre feeds the curve's front.
 */
#include "commands/CmdPassItOn.h"

#include "commands/RingPath.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdPassItOn::staticTypeName() {
    static const String name("passiton");
    return name;
}

Command* CmdPassItOn::create() { return new CmdPassItOn(); }

CmdPassItOn::~CmdPassItOn() = default;

int CmdPassItOn::typeId() const { return id; }

const String& CmdPassItOn::typeName() const { return staticTypeName(); }

CmdPassItOn::CmdPassItOn() {
    addStringParameter("checkpoint", 1);
    addStringParameter("controlCurve", 2);
}

DagNode* CmdPassItOn::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* checkpoint = DagNode::findNodeByPath(stringParameter("checkpoint"));
    DagNode* curve = DagNode::findNodeByPath(stringParameter("controlCurve"));
    DagNode* control = RingPath::controlOf(curve);
    // If either check fails, the command stops before any connect call, so no link is made.
    if (!RingPath::isOfType(checkpoint, "RingCheckpoint") || control == nullptr) {
        std::cerr << "Error: wrong type parameter." << std::endl;
        return nullptr;
    }
    // run returns null even when it succeeds, because it links existing nodes and creates none.
    DagNode::connect(control, "signal", checkpoint, "passItOn");
    DagNode::connect(checkpoint, "center", curve, "front");
    return nullptr;
}
