/*
 * Rotates a direction about a unit axis, using DeterministicMath's sine and cosine.
 */
#include "math/AxisRotation.h"

#include "math/DeterministicMath.h"

#include <cmath>

Vec3d AxisRotation::rotate(const Vec3d& v, const Vec3d& unitAxis, double angle) {
    if (unitAxis.length2() == 0.0) return v;
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(angle);
    // Rodrigues' formula, which is exact only when the axis has unit length.
    return v * turn.cos + unitAxis.cross(v) * turn.sin + unitAxis * (unitAxis.dot(v) * (1.0 - turn.cos));
}
