#pragma once

#include <QWidget>

class Plug;
class QDoubleSpinBox;

// The number box of a Double row (6 decimals), bounded by the plug's range: every change of
// the number writes the plug.
class AttrDouble : public QWidget {
    Q_OBJECT

public:
    AttrDouble(Plug* plug, QWidget* parent);
    QDoubleSpinBox* spinBox() const { return box_; }

public slots:
    void setValue(double value);

private:
    Plug* plug_;
    QDoubleSpinBox* box_;
};
