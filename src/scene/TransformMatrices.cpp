/*
 * Builds a transform's pivoted scale and rotation matrices through one helper that wraps the bare
 * matrix in pivot translations and puts the stored-pivot correction in front.
 */
#include "scene/TransformMatrices.h"

#include "scene/EulerRotation.h"

namespace {

Mat4d aboutPivot(const Mat4d& m, const Vec3d& pivot, const Vec3d& storedPivot) {
    return Mat4d::translation(storedPivot - pivot) * Mat4d::translation(pivot) * m * Mat4d::translation(-pivot);
}

}  // namespace

Mat4d pivotedScale(const Vec3d& scale, const Vec3d& pivot, const Vec3d& storedPivot) {
    Mat4d s = Mat4d::identity();
    // Indices 0, 5 and 10 are the diagonal in either storage order.
    s[0] = scale.x;
    s[5] = scale.y;
    s[10] = scale.z;
    return aboutPivot(s, pivot, storedPivot);
}

Mat4d pivotedRotation(const Vec3d& rotation, const Vec3d& orientation, const Vec3d& pivot,
                      const Vec3d& storedPivot) {
    return aboutPivot(eulerRotation(rotation) * eulerRotation(orientation), pivot, storedPivot);
}
