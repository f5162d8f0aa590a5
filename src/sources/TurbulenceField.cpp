#include "sources/TurbulenceField.h"

#include "math/Mat3d.h"
#include "math/Random.h"
#include "math/SmoothKernel.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr double JacobianStep = 0.001;
constexpr double InverseJacobianStep = 1000.0;

double positionCoordinate(uint32_t& state) {
    return double(TurbulenceField::nextPositionDraw(state)) / double(Random::Max);
}

double axisCoordinate() { return double(Random::rand()) / double(Random::Max) - 0.5; }

// The fade of an eddy image near the two faces of one tile-space axis: 0 on a face, 1 from a
// radius away.
double faceFactor(double c, double repeat, double radiusSquared) {
    const double low = c * c;
    if (low < radiusSquared) return 1.0 - smoothKernel(low / radiusSquared);
    const double high = (c - repeat) * (c - repeat);
    if (high < radiusSquared) return 1.0 - smoothKernel(high / radiusSquared);
    return 1.0;
}

double wrappedOnce(double c) {
    if (c < 0.0) return c + 1.0;
    if (c > 1.0) return c - 1.0;
    return c;
}

// The first of the 27 images base + (i, j, k) within reach of y, x offset outermost; false
// when none is. An offset that already lies a radius away along its own axis is passed over
// with all the images it leads to: their squared distances cannot come out smaller.
bool firstImageInReach(const Pnt3d& base, const Pnt3d& y, double radiusSquared, Pnt3d& image,
                       double& d2) {
    for (int i = -1; i <= 1; ++i) {
        const double cx = base.x + i, dx = cx - y.x;
        if (!(dx * dx < radiusSquared)) continue;
        for (int j = -1; j <= 1; ++j) {
            const double cy = base.y + j, dy = cy - y.y;
            if (!(dy * dy < radiusSquared)) continue;
            for (int k = -1; k <= 1; ++k) {
                const double cz = base.z + k, dz = cz - y.z;
                const double d = dx * dx + dy * dy + dz * dz;
                if (d < radiusSquared) {
                    image = Pnt3d(cx, cy, cz);
                    d2 = d;
                    return true;
                }
            }
        }
    }
    return false;
}

void addSpin(TwistLog& sum, const Pnt3d& centre, const Vec3d& axis, double weight) {
    const Vec3d v = centre.cross(axis);
    sum += TwistLog(axis * weight, v * weight);
}

}  // namespace

int TurbulenceField::nextPositionDraw(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return int((state >> 16) & 0x7fffu);
}

void TurbulenceField::reset(int n) {
    eddies.clear();
    if (n <= 0) return;
    eddies.reserve(size_t(n));
    uint32_t state = 0;
    for (int e = 0; e < n; ++e) {
        TurbulenceEddy eddy;
        eddy.pos.x = positionCoordinate(state);
        eddy.pos.y = positionCoordinate(state);
        eddy.pos.z = positionCoordinate(state);
        eddy.axis.x = axisCoordinate();
        eddy.axis.y = axisCoordinate();
        eddy.axis.z = axisCoordinate();
        eddy.axis.normalize();
        eddies.push_back(eddy);
    }
}

TwistLog TurbulenceField::twistAt(const Pnt3d& y) const {
    TwistLog sum = TwistLog::zero();
    Pnt3d c;
    double d2 = 0.0;
    for (const TurbulenceEddy& eddy : eddies)
        if (firstImageInReach(eddy.pos, y, radiusSquared, c, d2))
            addSpin(sum, c, eddy.axis, smoothKernel(d2, radiusSquared));
    return sum * strength;
}

TwistLog TurbulenceField::twistTiled(const Pnt3d& y, int repeat) const {
    const Pnt3d tile(std::floor(y.x), std::floor(y.y), std::floor(y.z));
    const double n = double(repeat);
    TwistLog sum = TwistLog::zero();
    Pnt3d c;
    double d2 = 0.0;
    for (const TurbulenceEddy& eddy : eddies) {
        if (!firstImageInReach(tile + eddy.pos, y, radiusSquared, c, d2)) continue;
        const double fade = faceFactor(c.x, n, radiusSquared) * faceFactor(c.y, n, radiusSquared) *
                            faceFactor(c.z, n, radiusSquared);
        addSpin(sum, c, eddy.axis, fade * smoothKernel(d2, radiusSquared));
    }
    return sum * strength;
}

void TurbulenceField::advance(double dt) {
    // In place and in order: each eddy moves in the field of the eddies already moved.
    for (TurbulenceEddy& eddy : eddies) advanceEddy(eddy, dt);
}

void TurbulenceField::advanceEddy(TurbulenceEddy& eddy, double dt) const {
    const Pnt3d p = eddy.pos;
    Pnt3d moved[4] = {Pnt3d(p.x + JacobianStep, p.y, p.z), Pnt3d(p.x, p.y + JacobianStep, p.z),
                      Pnt3d(p.x, p.y, p.z + JacobianStep), p};
    for (Pnt3d& q : moved) (twistAt(q) * dt).apply(q);
    const Mat3d jacobian = Mat3d::fromColumns((moved[0] - moved[3]) * InverseJacobianStep,
                                              (moved[1] - moved[3]) * InverseJacobianStep,
                                              (moved[2] - moved[3]) * InverseJacobianStep);
    Vec3d axis;
    for (int r = 0; r < 3; ++r)
        axis[r] = jacobian(r, 0) * eddy.axis.x + jacobian(r, 1) * eddy.axis.y + jacobian(r, 2) * eddy.axis.z;
    axis.normalize();
    const Pnt3d pos(wrappedOnce(moved[3].x), wrappedOnce(moved[3].y), wrappedOnce(moved[3].z));
    // A step or a field that is not a finite number (hand-set "dt", "strength" or "radius")
    // leaves the eddy as it was.
    if (!pos.isFinite() || !axis.isFinite()) return;
    eddy.axis = axis;
    eddy.pos = pos;
}

void TurbulenceField::drawUnitCubeEdges() {
    static const double strip[][3] = {{1, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0},
                                      {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    glBegin(GL_LINE_STRIP);
    for (const auto& p : strip) glVertex3d(p[0], p[1], p[2]);
    glEnd();
    static const double lines[][3] = {{1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    glBegin(GL_LINES);
    for (const auto& p : lines) glVertex3d(p[0], p[1], p[2]);
    glEnd();
}

void TurbulenceField::draw() const {
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (const TurbulenceEddy& eddy : eddies) glVertex3d(eddy.pos.x, eddy.pos.y, eddy.pos.z);
    glEnd();
    glColor3d(0.0, 0.0, 0.0);
    drawUnitCubeEdges();
    glPopAttrib();
}
