#pragma once

#include "math/Rgb3d.h"
#include "ui/SpinBoxTriple.h"

// The three boxes of a colour (r, g, b).
class SpinBoxRgb3d : public SpinBoxTriple {
    Q_OBJECT

public:
    SpinBoxRgb3d(double min, double max, QWidget* parent);

signals:
    void valueChanged(const Rgb3d& value);

public slots:
    void setValue(const Rgb3d& value);
    void slotValueChanged(const Rgb3d& value);

protected:
    void emitTriple(double a, double b, double c) override;
};
