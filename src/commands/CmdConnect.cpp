/*
 * Implements connect. AttributePath splits each flag into a node path and an attribute name. Both
 * nodes are looked up, and DagNode::connect links the source attribute to the destination
 * attribute.
 */
#include "commands/CmdConnect.h"

#include "commands/AttributePath.h"
#include "graph/DagNode.h"

const String& CmdConnect::staticTypeName() {
    static const String name("connect");
    return name;
}

Command* CmdConnect::create() { return new CmdConnect(); }

CmdConnect::~CmdConnect() = default;

int CmdConnect::typeId() const { return id; }

const String& CmdConnect::typeName() const { return staticTypeName(); }

CmdConnect::CmdConnect() {
    // Unlike the commands that pass 1 and 2, these take 0, so no selected node stands in for
    // either flag.
    addStringParameter("dst", 0);
    addStringParameter("src", 0);
}

DagNode* CmdConnect::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const AttributePath src(stringParameter("src"));
    const AttributePath dst(stringParameter("dst"));
    DagNode* srcNode = DagNode::findNodeByPath(src.nodePart());
    DagNode* dstNode = DagNode::findNodeByPath(dst.nodePart());
    // A missing node is passed over silently; a missing attribute is reported by the graph.
    if (srcNode == nullptr || dstNode == nullptr) return nullptr;
    DagNode::connect(srcNode, src.attributePart(), dstNode, dst.attributePart());
    return nullptr;
}
