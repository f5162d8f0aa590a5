/*
 * Maps vectors onto the three boxes: setValue writes x, y, z into them, and every box change comes
 * back as one Vec3d signal.
 */
#include "ui/SpinBoxVec3d.h"


SpinBoxVec3d::SpinBoxVec3d(double min, double max, QWidget* parent) : SpinBoxTriple(min, max, parent) {}

void SpinBoxVec3d::setValue(const Vec3d& value) { setComponents(value.x, value.y, value.z); }

void SpinBoxVec3d::slotValueChanged(const Vec3d& value) { Q_EMIT valueChanged(value); }

void SpinBoxVec3d::emitTriple(double a, double b, double c) { Q_EMIT valueChanged(Vec3d(a, b, c)); }
