/*
 * Maps colours onto the three boxes: setValue writes r, g, b into them, and every box change comes
 * back as one Rgb3d signal.
 */
#include "ui/SpinBoxRgb3d.h"


SpinBoxRgb3d::SpinBoxRgb3d(double min, double max, QWidget* parent) : SpinBoxTriple(min, max, parent) {}

void SpinBoxRgb3d::setValue(const Rgb3d& value) { setComponents(value.r, value.g, value.b); }

void SpinBoxRgb3d::slotValueChanged(const Rgb3d& value) { Q_EMIT valueChanged(value); }

void SpinBoxRgb3d::emitTriple(double a, double b, double c) { Q_EMIT valueChanged(Rgb3d(a, b, c)); }
