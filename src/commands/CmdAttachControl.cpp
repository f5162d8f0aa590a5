/*
 * Implements the attachcontrol command: it parses two node paths, finds the control behind each
 * through RingPath and wires three connections from the first to the second.
 */
#include "commands/CmdAttachControl.h"

#include "commands/RingPath.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdAttachControl::staticTypeName() {
    static const String name("attachcontrol");
    return name;
}

Command* CmdAttachControl::create() { return new CmdAttachControl(); }

CmdAttachControl::~CmdAttachControl() = default;

int CmdAttachControl::typeId() const { return id; }

const String& CmdAttachControl::typeName() const { return staticTypeName(); }

CmdAttachControl::CmdAttachControl() {
    addStringParameter("control1", 1);
    addStringParameter("control2", 2);
}

DagNode* CmdAttachControl::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* first = DagNode::findNodeByPath(stringParameter("control1"));
    DagNode* second = DagNode::findNodeByPath(stringParameter("control2"));
    DagNode* control1 = RingPath::controlOf(first);
    DagNode* control2 = RingPath::controlOf(second);
    // If either node has no control, a type error is printed and nothing is connected, not even
    // the pair that was found.
    if (control1 == nullptr || control2 == nullptr) {
        std::cerr << "Error: wrong type parameter." << std::endl;
        return nullptr;
    }
    // Every connection runs from the first to the second: the controls link next to prev, and the
    // named nodes link back to front and extrapolate to following.
    DagNode::connect(control1, "next", control2, "prev");
    DagNode::connect(first, "back", second, "front");
    DagNode::connect(first, "extrapolate", second, "following");
    return nullptr;
}
