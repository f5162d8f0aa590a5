#include "math/AxisRotation.h"

#include <cmath>

Vec3d AxisRotation::rotate(const Vec3d& v, const Vec3d& unitAxis, double angle) {
    if (unitAxis.length2() == 0.0) return v;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + unitAxis.cross(v) * s + unitAxis * (unitAxis.dot(v) * (1.0 - c));
}
