#pragma once

#include "math/String.h"

#include <QWidget>

class DagNode;

// One entry of the curve editor's list: a curve that drives a plug, labelled with the plug's
// name. Clicking it selects it (which shows its curve); a click on a selected entry only clears
// the mark.
class CEDataItem : public QWidget {
    Q_OBJECT

public:
    CEDataItem(DagNode* curve, QWidget* parent, const char* label);

    virtual DagNode* node() { return node_; }
    bool isSelected() const { return selected_; }
    const String& label() const { return label_; }
    // Marks or unmarks the entry; marking also sets the curve's "sel" (unmarking leaves it).
    void setSelected(bool on);

signals:
    void curveChanged(CEDataItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DagNode* node_;
    bool selected_ = false;
    String label_;
};
