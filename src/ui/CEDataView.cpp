/*
 * Builds the list once, in the constructor: for each plug of each inspected node fed by an NCurve
 * node, an entry labelled with the plug's name. A curve node also gets an entry of its own. Each
 * entry's curveChanged is forwarded as this view's own signal.
 */
#include "ui/CEDataView.h"

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/NCurve.h"
#include "ui/CEDataItem.h"

#include <QVBoxLayout>

#include <algorithm>
#include <list>

CEDataView::CEDataView(DagNode* node, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // A curve that feeds several listed plugs gets one entry for each plug.
    for (DagNode* inspected : inspectedNodes(node))
        for (Plug* plug : inspected->dataBlock()->plugs()) {
            DagNode* source = plug->inputNode();
            if (source != nullptr && source->typeId() == NCurve::id)
                addItem(source, plug->name().c_str());
        }
    if (node->typeId() == NCurve::id) addItem(node, "y(x)");
    // The stretch below the entries keeps them packed at the top.
    layout->addStretch(10);
}

std::vector<DagNode*> CEDataView::inspectedNodes(DagNode* node) {
    std::list<DagNode*> tree;
    node->collectTree(1, tree);
    std::vector<DagNode*> nodes;
    DagNode* parent = node->parent();
    // The parent is put first, and only when its type name is "Transform"; tree nodes already
    // listed are not added again.
    if (parent != nullptr && parent->typeName() == "Transform") nodes.push_back(parent);
    for (DagNode* n : tree)
        if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    return nodes;
}

void CEDataView::addItem(DagNode* curve, const char* label) {
    auto* item = new CEDataItem(curve, this, label);
    items_.push_back(item);
    // layout() is the QVBoxLayout the constructor set before any entry is added; a stretch factor
    // of 0 keeps each entry at its size.
    static_cast<QVBoxLayout*>(layout())->addWidget(item, 0);
    connect(item, &CEDataItem::curveChanged, this, &CEDataView::curveChanged);
}
