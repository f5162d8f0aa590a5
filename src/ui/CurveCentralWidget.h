#pragma once

#include <QWidget>

class CECurveView;
class CEDataView;
class DagNode;

// The curve editor's contents: the list of curves on the left, the plot on the right; picking
// an entry shows its curve.
class CurveCentralWidget : public QWidget {
    Q_OBJECT

public:
    CurveCentralWidget(DagNode* node, QWidget* parent);
    CECurveView* curveView() const { return curveView_; }
    CEDataView* dataView() const { return dataView_; }

private:
    CECurveView* curveView_;
    CEDataView* dataView_;
};
