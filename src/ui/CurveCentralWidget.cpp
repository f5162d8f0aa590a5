/*
 * Lays out the curve editor's two panes side by side, the list at its natural width and the plot
 * taking the stretch, and feeds the list's curveChanged signal to the plot's setCurve.
 */
#include "ui/CurveCentralWidget.h"

#include "ui/CECurveView.h"
#include "ui/CEDataItem.h"
#include "ui/CEDataView.h"

#include <QHBoxLayout>

CurveCentralWidget::CurveCentralWidget(DagNode* node, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    dataView_ = new CEDataView(node, this);
    curveView_ = new CECurveView(node, this);
    layout->addWidget(dataView_, 0);
    layout->addWidget(curveView_, 1);
    connect(dataView_, &CEDataView::curveChanged, curveView_, &CECurveView::setCurve);
}
