#include "sources/NoiseField.h"

namespace {

bool insideClosedBelowOpenAbove(const BBox3d& b, const Pnt3d& p) {
    for (int a = 0; a < 3; ++a)
        if (!(b.lo[a] <= p[a] && p[a] < b.hi[a])) return false;
    return true;
}

}  // namespace

TwistLog NoiseField::twistAt(const Pnt3d& x) const {
    TwistLog sum = TwistLog::zero();
    const PlugOctreeNoise::Index::Leaf* leaf =
        index != nullptr && insideClosedBelowOpenAbove(box, x) ? index->findLeaf(x) : nullptr;
    if (leaf)
        for (const NoiseVortex* v : leaf->value)
            sum += v->twistAt(x) * (strength * NoiseVortex::envelope(v->age, ttb, ttl, ttd));
    // A "strength" or fade time that is not a number must not poison the whole scene's field.
    return sum.isFinite() ? sum : TwistLog::zero();
}
