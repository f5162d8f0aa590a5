/*
 * Builds the sky backdrop. The corners of the camera frustum's far face give each grid vertex a
 * viewing direction, each direction takes a gradient colour from the up vector, and the vertices
 * are laid across the viewport just inside the far end of a [-1, 1] depth range. placement
 * separately turns the eye's heading and pitch around its target into texture offsets.
 */
#include "scenery/SkyGrid.h"

#include "math/DeterministicMath.h"
#include "math/Plane3d.h"
#include "scene/Frustum.h"
#include "scenery/SkyGridLimits.h"

#include <algorithm>
#include <cmath>

namespace {

Plane3d planeOf(const Frustum& f, Frustum::Side side) {
    const double* p = f.planes[side];
    return Plane3d(p[0], p[1], p[2], p[3]);
}

Pnt3d corner(const Frustum& f, Frustum::Side a, Frustum::Side b) {
    Pnt3d x(0.0, 0.0, 0.0);
    // The corner is where these three planes meet; when they meet in no single point, x keeps the
    // origin it started with.
    planeOf(f, a).intersect(planeOf(f, b), planeOf(f, Frustum::Far), x);
    return x;
}

}  // namespace

SkyGrid::FarFace SkyGrid::farFace(const Frustum& frustum) {
    FarFace face;
    face.leftBottom = corner(frustum, Frustum::Left, Frustum::Bottom);
    face.leftTop = corner(frustum, Frustum::Left, Frustum::Top);
    face.rightBottom = corner(frustum, Frustum::Right, Frustum::Bottom);
    return face;
}

Rgb3d SkyGrid::colorOf(const Vec3d& direction, const Vec3d& up, const Colors& colors) {
    const double s = up.dot(direction);
    // With sizeHorizon 2, a direction 30 degrees above the horizon has s = 0.5 and t = 1 - 0.25 =
    // 0.75, three quarters of the way to the horizon colour.
    const double t = 1.0 - DeterministicMath::pow(std::fabs(s), colors.sizeHorizon);
    const Rgb3d& from = s > 0.0 ? colors.up : colors.down;
    return from + (colors.horizon - from) * t;
}

int SkyGrid::side(int resolution) {
    return std::clamp(resolution, SkyGridLimits::MinSide, SkyGridLimits::MaxBuiltSide);
}

void SkyGrid::fill(PlugSky::Table& table, int n, const FarFace& face, const Vec3d& up,
                   const Colors& colors) {
    n = side(n);
    table.resize(n, n);
    const Vec3d across = face.rightBottom - face.leftBottom;
    const Vec3d upward = face.leftTop - face.leftBottom;
    const double last = n - 1;
    for (int i = 0; i < n; ++i) {
        const double u = i / last;
        for (int j = 0; j < n; ++j) {
            const double v = j / last;
            // Directions are measured from the world origin, not from the eye.
            const Vec3d d = Vec3d(face.leftBottom + across * u + upward * v).normalized();
            SkyRecord& r = table(i, j);
            // x and y span -1 to 1 over the grid, and z = -0.9999 keeps every vertex just inside
            // the far end of the depth range.
            r.position = Vec3d(2.0 * u - 1.0, 2.0 * v - 1.0, -0.9999);
            r.color = colorOf(d, up, colors);
        }
    }
}

SkyGrid::Placement SkyGrid::placement(bool scroll, const Pnt3d& eye, const Pnt3d& target,
                                      const Vec3d& up, double scalex, double scaley) {
    Placement p;
    if (!scroll) return p;
    const Vec3d a = (eye - target).normalized();
    const Vec3d b = (a - up * a.dot(up)).normalized();
    // uoff is the heading as a fraction of a turn, within [-0.5, 0.5]. voff is 1 with the eye
    // straight above the target along up, 0.5 level with it, and 0 straight below.
    p.uoff = DeterministicMath::atan2(b.y, b.x) / (2.0 * M_PI);
    // acos of a value pushed past 1 by rounding would be NaN.
    p.voff = 1.0 - DeterministicMath::acos(std::clamp(a.dot(up), -1.0, 1.0)) / M_PI;
    p.sx = scalex;
    p.sy = scaley;
    return p;
}
