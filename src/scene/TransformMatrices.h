#pragma once

#include "math/Mat4d.h"
#include "math/Vec3d.h"

// The local matrices of a transform node. A pivot driven by a connection may have moved since
// the last pull: storedPivot is the value it held before, pivot the value now, and the first
// factor T(storedPivot - pivot) keeps the result in place across that move (the identity for a
// pivot that is not driven).

// T(storedPivot - pivot) * T(pivot) * diag(scale) * T(-pivot).
Mat4d pivotedScale(const Vec3d& scale, const Vec3d& pivot, const Vec3d& storedPivot);

// T(storedPivot - pivot) * T(pivot) * Euler(rotation) * Euler(orientation) * T(-pivot), angles in
// degrees: the orientation acts first, then the rotation.
Mat4d pivotedRotation(const Vec3d& rotation, const Vec3d& orientation, const Vec3d& pivot,
                      const Vec3d& storedPivot);
