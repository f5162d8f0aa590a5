#include "sources/TurbulenceBoxField.h"

#include "math/Vec3d.h"
#include "sources/TurbulenceField.h"

#include <cmath>

namespace {

// The determinant below which "matParent" is treated as singular, as its inverse does.
constexpr double SingularDeterminant = 1e-20;

bool insideOpenUnitCube(const Pnt3d& q) {
    for (int a = 0; a < 3; ++a)
        if (!(q[a] > 0.0 && q[a] < 1.0)) return false;
    return true;
}

// A tile-space twist carried into the world through m (tile space -> world), exact when m is
// a rotation, a uniform scale and a translation: the world velocity at m y is the linear part
// of m times the tile-space velocity at y.
TwistLog toWorld(const TwistLog& tile, const Mat4d& m) {
    const Vec3d c0 = m.column(0), c1 = m.column(1), c2 = m.column(2), t = m.column(3);
    if (!(std::fabs(c0.dot(c1.cross(c2))) >= SingularDeterminant)) return TwistLog::zero();
    const double s2 = c0.length2();
    const Vec3d w = tile.w(), v = tile.v();
    const Vec3d wWorld = (c1.cross(c2) * w.x + c2.cross(c0) * w.y + c0.cross(c1) * w.z) / s2;
    const Vec3d tau = Vec3d(c0.dot(t), c1.dot(t), c2.dot(t)) / s2;
    const Vec3d u = v + tau.cross(w);
    return TwistLog(wWorld, c0 * u.x + c1 * u.y + c2 * u.z);
}

}  // namespace

Mat4d TurbulenceBoxField::tileFrame(const Mat4d& boxToWorld, int repeat) {
    Mat4d tile = boxToWorld;
    const double scale = 1.0 / double(repeat);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) tile(r, c) *= scale;
    return tile;
}

TwistLog TurbulenceBoxField::twistAt(const Pnt3d& x) const {
    Pnt3d q = x;
    worldToBox.apply(q);
    if (!eddies || !insideOpenUnitCube(q)) return TwistLog::zero();
    const TwistLog world = toWorld(eddies->twistTiled(q * double(repeat), repeat), tileToWorld);
    // A "strength" or "radius" that is not a finite number must not poison the noisy field.
    return world.isFinite() ? world : TwistLog::zero();
}
