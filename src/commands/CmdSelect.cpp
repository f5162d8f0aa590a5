#include "commands/CmdSelect.h"

#include "commands/AttributePath.h"
#include "graph/DagNode.h"
#include "graph/Plug.h"

#include <iostream>
#include <list>
#include <vector>

namespace {

// The manipulator of the default scene; a scene without it simply has no gizmo to update.
DagNode* gizmo() { return DagNode::findNodeByPath(":Gizmo0"); }

DagNode* nearestTransform(DagNode* node) { return node->findAncestorByType("Transform"); }

std::list<DagNode*> currentSelection() {
    std::list<DagNode*> selected;
    DagNode::selection(selected);
    return selected;
}

}  // namespace

const String& CmdSelect::staticTypeName() {
    static const String name("select");
    return name;
}

Command* CmdSelect::create() { return new CmdSelect(); }

CmdSelect::~CmdSelect() = default;

int CmdSelect::typeId() const { return id; }

const String& CmdSelect::typeName() const { return staticTypeName(); }

int CmdSelect::selectionCounter = 0;

CmdSelect::CmdSelect() {
    addSignalParameter("multiple");
    addIntParameter(0, "level");
    addStringParameter("path", 0);
}

DagNode* CmdSelect::run(const String& args) {
    if (!parseOrReport(args)) return nullptr;
    const String path = stringParameter("path");
    DagNode* node = DagNode::findNodeByPath(AttributePath(path).nodePart());
    // The gizmo is a tool, not part of the scene: it is never selected.
    if (node != nullptr && node->typeName() == "Gizmo") return nullptr;
    if (node == nullptr || node->plug("sel") == nullptr) return nullptr;
    const int level = intParameter("level");
    if (level == 0) {
        selectNode(node, signalParameter("multiple"));
    } else if (level == 1) {
        selectAttribute(node, path);
    }
    return nullptr;
}

void CmdSelect::selectNode(DagNode* node, bool multiple) {
    const bool wasSelected = node->getInt("sel") != 0;
    if (!multiple) {
        const std::list<DagNode*> old = currentSelection();
        hideGizmo();
        for (DagNode* n : old) DagNode::clearSelection(n);
        // Picking the only selected node again empties the selection.
        if (!wasSelected) {
            node->setInt("sel", 1);
            selectionCounter = 1;
            attachGizmo(node);
        }
        return;
    }
    if (!wasSelected) {
        // The newest node takes 1 and the others move up, so the selection lists the node
        // selected first at its front.
        for (DagNode* n : currentSelection()) n->setInt("sel", n->getInt("sel") + 1);
        node->setInt("sel", 1);
        ++selectionCounter;
        attachGizmo(node);
        return;
    }
    DagNode::clearSelection(node);
    currentSelection();  // renumbers the rest 1..n
    // A selection that came from a scene file or a "set" was not counted; the counter stays at
    // 0 or above so that a later attribute selection still gives its node a positive "sel".
    if (selectionCounter > 0) --selectionCounter;
    detachGizmo(node);
}

void CmdSelect::selectAttribute(DagNode* node, const String& path) {
    const String attribute = AttributePath(path).attributePart();
    if (attribute.empty()) {
        std::cerr << "Error: data expected as parameter" << std::endl;
        return;
    }
    Plug* plug = node->plug(attribute);
    if (plug == nullptr) {
        std::cerr << "Error: no such data as " << attribute << std::endl;
        return;
    }
    if (node->getInt("sel") == 0) {
        ++selectionCounter;
        node->setInt("sel", selectionCounter);
    }
    plug->setSelected(true);
}

void CmdSelect::hideGizmo() {
    DagNode* g = gizmo();
    if (g == nullptr) return;
    g->setBool("visible", false);
    // Only the manipulator's own links, to the transforms it moved, go.
    if (Plug* driver = g->plug("transform")) {
        const std::vector<Plug*> moved = driver->outputs();
        for (Plug* signal : moved) Plug::disconnect(driver, signal);
    }
}

void CmdSelect::attachGizmo(DagNode* node) {
    DagNode* g = gizmo();
    DagNode* transform = nearestTransform(node);
    if (g == nullptr || transform == nullptr) return;
    DagNode::wire(g, "transform", transform, "signal");
    g->setBool("visible", true);
}

void CmdSelect::detachGizmo(DagNode* node) {
    DagNode* g = gizmo();
    DagNode* transform = nearestTransform(node);
    if (g == nullptr || transform == nullptr) return;
    Plug* driver = g->plug("transform");
    Plug* signal = transform->plug("signal");
    if (driver != nullptr && signal != nullptr && signal->input() == driver) {
        DagNode::disconnect(g, "transform", transform, "signal");
    }
}
