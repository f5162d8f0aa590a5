#pragma once

#include "math/Pnt3d.h"

#include <QWidget>

class Plug;
class SpinBoxPnt3d;

// The three boxes of a point row: a change of any box writes the whole point, made of the
// changed component and the other two boxes' values.
class AttrPnt3d : public QWidget {
    Q_OBJECT

public:
    AttrPnt3d(Plug* plug, QWidget* parent);
    SpinBoxPnt3d* spinBox() const { return spinBox_; }

public slots:
    void setValue(const Pnt3d& value);

private:
    Plug* plug_;
    SpinBoxPnt3d* spinBox_;
};
