#pragma once

#include "math/Vec3d.h"
#include "ui/SpinBoxTriple.h"

// The three boxes of a vector (x, y, z).
class SpinBoxVec3d : public SpinBoxTriple {
    Q_OBJECT

public:
    SpinBoxVec3d(double min, double max, QWidget* parent);

signals:
    void valueChanged(const Vec3d& value);

public slots:
    void setValue(const Vec3d& value);
    void slotValueChanged(const Vec3d& value);

protected:
    void emitTriple(double a, double b, double c) override;
};
