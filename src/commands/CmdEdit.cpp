#include "commands/CmdEdit.h"

#include "commands/AttributePath.h"
#include "commands/UserInterface.h"
#include "graph/DagNode.h"

#include <iostream>

const String& CmdEdit::staticTypeName() {
    static const String name("edit");
    return name;
}

Command* CmdEdit::create() { return new CmdEdit(); }

CmdEdit::~CmdEdit() = default;

int CmdEdit::typeId() const { return id; }

const String& CmdEdit::typeName() const { return staticTypeName(); }

CmdEdit::CmdEdit() { addStringParameter("path", 0); }

DagNode* CmdEdit::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String path = stringParameter("path");
    DagNode* node = DagNode::findNodeByPath(AttributePath(path).nodePart());
    if (node == nullptr) {
        std::cerr << "Error: " << path << " does not exist." << std::endl;
        return nullptr;
    }
    UserInterface::editAttributes(node);
    return nullptr;
}
