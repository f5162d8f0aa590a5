/*
 * Maps the base class's three components to and from a Pnt3d: setValue spreads x, y, z, and
 * emitTriple rebuilds the point for valueChanged.
 */
#include "ui/SpinBoxPnt3d.h"

#include <iostream>

SpinBoxPnt3d::SpinBoxPnt3d(double min, double max, QWidget* parent) : SpinBoxTriple(min, max, parent) {}

void SpinBoxPnt3d::setValue(const Pnt3d& value) { setComponents(value.x, value.y, value.z); }

// Logs the point to standard output, then re-emits it unchanged.
void SpinBoxPnt3d::slotValueChanged(const Pnt3d& value) {
    std::cout << "in SpinBoxPnt3d::slotValueChanged = " << value.x << " " << value.y << " " << value.z
              << std::endl;
    Q_EMIT valueChanged(value);
}

void SpinBoxPnt3d::emitTriple(double a, double b, double c) { Q_EMIT valueChanged(Pnt3d(a, b, c)); }
