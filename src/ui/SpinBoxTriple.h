#pragma once

#include <QWidget>

class QDoubleSpinBox;

// Three double boxes side by side, one per component of a point, vector or colour. A change of
// any box reports the whole triple: the changed component with the other two boxes' values.
// The typed composites (SpinBoxPnt3d, SpinBoxVec3d, SpinBoxRgb3d) turn the triple into their
// value type.
class SpinBoxTriple : public QWidget {
    Q_OBJECT

public:
    QDoubleSpinBox* box(int i) const { return boxes_[i]; }

public slots:
    void slotValueChanged0(double v);
    void slotValueChanged1(double v);
    void slotValueChanged2(double v);

protected:
    SpinBoxTriple(double min, double max, QWidget* parent);
    // Sets the three boxes in order; each box that changes reports its triple.
    void setComponents(double a, double b, double c);
    virtual void emitTriple(double a, double b, double c) = 0;

private:
    QDoubleSpinBox* boxes_[3];
};
