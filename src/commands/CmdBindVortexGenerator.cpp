/*
 * Implements bindvortexgenerator. It resolves an emitter and a ring path from its two string
 * parameters and checks that the emitter is a CurrentGenerator and that the path has a control.
 * The "parent" command then does the reparenting, and what moves is the emitter's parent
 * transform, not the emitter node itself.
 */
#include "commands/CmdBindVortexGenerator.h"

#include "commands/RingPath.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdBindVortexGenerator::staticTypeName() {
    static const String name("bindvortexgenerator");
    return name;
}

Command* CmdBindVortexGenerator::create() { return new CmdBindVortexGenerator(); }

CmdBindVortexGenerator::~CmdBindVortexGenerator() = default;

int CmdBindVortexGenerator::typeId() const { return id; }

const String& CmdBindVortexGenerator::typeName() const { return staticTypeName(); }

CmdBindVortexGenerator::CmdBindVortexGenerator() {
    // The numbers are the selection positions used when a flag is absent: obs1 falls back to the
    // first selected node and obs2 to the second.
    addStringParameter("obs1", 1);
    addStringParameter("obs2", 2);
}

DagNode* CmdBindVortexGenerator::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    DagNode* generator = DagNode::findNodeByPath(stringParameter("obs1"));
    DagNode* curve = DagNode::findNodeByPath(stringParameter("obs2"));
    DagNode* control = RingPath::controlOf(curve);
    if (!RingPath::isOfType(generator, "CurrentGenerator") || control == nullptr) {
        std::cerr << "Error: wrong type parameter." << std::endl;
        return nullptr;
    }
    // The emitter moves with the transform above it; "parent" refuses what would break the tree.
    Command::execute("parent -child " + generator->parent()->commandPath() + " -parent " +
                     control->path());
    // Always answers null: the command makes no node of its own to hand back.
    return nullptr;
}
