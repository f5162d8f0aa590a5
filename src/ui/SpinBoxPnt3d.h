#pragma once

#include "math/Pnt3d.h"
#include "ui/SpinBoxTriple.h"

// The three boxes of a point (x, y, z).
class SpinBoxPnt3d : public SpinBoxTriple {
    Q_OBJECT

public:
    SpinBoxPnt3d(double min, double max, QWidget* parent);

signals:
    void valueChanged(const Pnt3d& value);

public slots:
    void setValue(const Pnt3d& value);
    void slotValueChanged(const Pnt3d& value);

protected:
    void emitTriple(double a, double b, double c) override;
};
