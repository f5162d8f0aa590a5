#pragma once

#include "math/Vec3d.h"

#include <QWidget>

class Plug;
class SpinBoxVec3d;

// The three boxes of a vector row: a change of any box writes the whole vector, made of the
// changed component and the other two boxes' values.
class AttrVec3d : public QWidget {
    Q_OBJECT

public:
    AttrVec3d(Plug* plug, QWidget* parent);
    SpinBoxVec3d* spinBox() const { return spinBox_; }

public slots:
    void setValue(const Vec3d& value);

private:
    Plug* plug_;
    SpinBoxVec3d* spinBox_;
};
