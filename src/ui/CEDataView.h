#pragma once

#include <QWidget>

#include <vector>

class CEDataItem;
class DagNode;

// The curve editor's list of the curves that drive plugs of the node, of its children and of
// its Transform parent, stacked at the top; a curve node itself adds its own entry "y(x)" last.
// Built once: curves made later appear only in a new window.
class CEDataView : public QWidget {
    Q_OBJECT

public:
    CEDataView(DagNode* node, QWidget* parent);
    const std::vector<CEDataItem*>& items() const { return items_; }

    // The nodes whose plugs are listed, in order: a Transform parent, the node, its children.
    static std::vector<DagNode*> inspectedNodes(DagNode* node);

signals:
    void curveChanged(CEDataItem* item);

private:
    void addItem(DagNode* curve, const char* label);

    std::vector<CEDataItem*> items_;
};
