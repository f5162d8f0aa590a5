/*
 * Implements controlgenerator. It checks that the node is a CurrentGenerator and makes a Control
 * through "new". It then ties the two together in both directions and, when a clock exists, feeds
 * the control its frame and time step.
 */
#include "commands/CmdControlGenerator.h"

#include "commands/RingPath.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdControlGenerator::staticTypeName() {
    static const String name("controlgenerator");
    return name;
}

Command* CmdControlGenerator::create() { return new CmdControlGenerator(); }

CmdControlGenerator::~CmdControlGenerator() = default;

int CmdControlGenerator::typeId() const { return id; }

const String& CmdControlGenerator::typeName() const { return staticTypeName(); }

CmdControlGenerator::CmdControlGenerator() { addStringParameter("shape", 1); }

DagNode* CmdControlGenerator::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* generator = DagNode::findNodeByPath(stringParameter("shape"));
    if (!RingPath::isOfType(generator, "CurrentGenerator")) {
        std::cerr << "Error: please specify a CurrentGenerator." << std::endl;
        return nullptr;
    }
    DagNode* control = Command::execute("new -type Control");
    if (control == nullptr) return nullptr;
    // The links run both ways: the control's dst drives the emitter, and the emitter's src feeds
    // back into the control.
    DagNode::connect(control, "dst", generator, "dst");
    DagNode::connect(generator, "src", control, "src");
    // Without a clock the control still drives the emitter, from the frame it holds.
    if (DagNode* clock = DagNode::findNodeByPath(":Clock0")) {
        DagNode::connect(clock, "f", control, "f");
        DagNode::connect(clock, "dt", control, "dt");
    }
    return nullptr;
}
