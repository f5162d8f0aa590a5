/*
 * Answers the vortex set's frozen field at a point in three layers: cached interpolates the cache
 * octree's corner leaves or, off its lattice, takes the beyond-cache direct sum; total fades this
 * with the obstacle's own field by its proximity weight; noisy adds every finite turbulence twist.
 * jacobian moves x and its three axis offsets by one layer over dt_. reset comes first, as it
 * clears what the setters add.
 */
#include "vortex/FrozenSetField.h"

#include "scene/MeshData.h"
#include "vortex/CacheInterpolation.h"
#include "vortex/FrozenSourceField.h"

void FrozenSetField::reset(const TwistOctree* cache, double dt) {
    cache_ = cache;
    beyondCache_ = nullptr;
    dt_ = dt;
    obstacle_ = Obstacle();
    turbulence_.clear();
}

void FrozenSetField::setObstacle(const FrozenSourceField* field, const MeshData* mesh, const Mat4d& worldToMesh,
                             double safeZone, double smoothZone) {
    obstacle_ = Obstacle{field, mesh, worldToMesh, safeZone, smoothZone};
}

void FrozenSetField::addTurbulence(const FrozenSourceField* field) { turbulence_.push_back(field); }

void FrozenSetField::setBeyondCache(const FieldSnapshot* sources) { beyondCache_ = sources; }

double FrozenSetField::obstacleWeight(const MeshData& mesh, const Mat4d& worldToMesh, double safeZone,
                                  double smoothZone, const Pnt3d& x) {
    Pnt3d local = x;
    worldToMesh.apply(local);
    return mesh.proximityWeight(local, safeZone, smoothZone);
}

TwistLog FrozenSetField::blend(const TwistLog& own, const TwistLog& cached, double e) { return (own + cached) * (1.0 - e); }

TwistLog FrozenSetField::cached(const Pnt3d& x, Scratch& scratch) const {
    // A point the cache does not cover, or any point when there is no cache, takes the direct sum
    // once beyondCache_ is set; with neither, the field is zero.
    if (beyondCache_ && !(cache_ && cache_->covers(x))) return beyondCache_->sumAt(x, scratch.candidates_, scratch.plan_);
    if (!cache_) return TwistLog::zero();
    TwistOctree::Leaf* leaves[8];
    cache_->findCornerLeaves(x, leaves, scratch.corners_);
    return CacheInterpolation::blend(leaves, x);
}

TwistLog FrozenSetField::total(const Pnt3d& x, Scratch& scratch) const {
    const Obstacle& o = obstacle_;
    if (!o.field) return cached(x, scratch);
    const double e = obstacleWeight(*o.mesh, o.worldToMesh, o.safeZone, o.smoothZone, x);
    // Fully inside the obstacle the field is zero, and the cache is not read.
    if (e == 1.0) return TwistLog::zero();
    const TwistLog fromCache = cached(x, scratch);
    const TwistLog own = o.field->twistAt(x);
    // With e = 0.25 the sum of own and cached is scaled by 0.75; a non-finite own twist or weight
    // keeps the plain cached value.
    return blends(own, e) ? blend(own, fromCache, e) : fromCache;
}

TwistLog FrozenSetField::noisy(const Pnt3d& x, Scratch& scratch) const {
    TwistLog sum = total(x, scratch);
    for (const FrozenSourceField* box : turbulence_) {
        const TwistLog t = box->twistAt(x);
        if (t.isFinite()) sum += t;
    }
    return sum;
}

TwistLog FrozenSetField::at(Field field, const Pnt3d& x, Scratch& scratch) const {
    switch (field) {
    case Field::Cached:
        return cached(x, scratch);
    case Field::Total:
        return total(x, scratch);
    case Field::Noisy:
        // Noisy, and any value outside the enum, fall through to the noisy sum.
        break;
    }
    return noisy(x, scratch);
}

Pnt3d FrozenSetField::offset(const Pnt3d& x, int axis) {
    Pnt3d q = x;
    q[axis] += JacobianStep;
    return q;
}

Mat3d FrozenSetField::jacobianOf(const Pnt3d moved[4]) {
    Mat3d jac;
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k) jac(k, axis) = (moved[axis + 1][k] - moved[0][k]) * InverseJacobianStep;
    return jac;
}

Mat3d FrozenSetField::jacobian(Field field, const Pnt3d& x, const TwistLog& atX, Scratch& scratch) const {
    Pnt3d moved[4];
    moved[0] = x;
    (atX * dt_).apply(moved[0]);
    for (int i = 1; i < 4; ++i) {
        moved[i] = offset(x, i - 1);
        (at(field, moved[i], scratch) * dt_).apply(moved[i]);
    }
    return jacobianOf(moved);
}
