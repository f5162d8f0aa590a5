#include "sources/NoiseVortex.h"

#include "math/SmoothKernel.h"

#include <GL/gl.h>

namespace {

double smoothStep(double s) { return s * s * (3.0 - 2.0 * s); }

}  // namespace

TwistLog NoiseVortex::twistAt(const Pnt3d& x) const {
    const Vec3d d = pos - x;
    const double k = smoothKernel(d.dot(d), radius * radius);
    if (k == 0.0) return TwistLog::zero();
    const Vec3d p(pos.x, pos.y, pos.z);
    return TwistLog(axis * k, p.cross(axis) * k);
}

double NoiseVortex::envelope(double age, double ttb, double ttl, double ttd) {
    if (age < 0.0 || age > ttd) return 0.0;
    // The fade-out is tested first, so it wins when ttl lies below ttb.
    if (age > ttl) return 1.0 - smoothStep((age - ttl) / (ttd - ttl));
    if (age < ttb) return smoothStep(age / ttb);
    return 1.0;
}

void NoiseVortex::draw() const {
    // Kind 3 keeps whatever colour is current, so it shows in its predecessor's colour.
    if (kind == 0) glColor3d(1.0, 0.0, 0.0);
    if (kind == 1) glColor3d(0.0, 1.0, 0.0);
    if (kind == 2) glColor3d(0.0, 0.0, 1.0);
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    const Pnt3d tip = pos + axis * radius;
    glBegin(GL_LINES);
    glVertex3d(pos.x, pos.y, pos.z);
    glVertex3d(tip.x, tip.y, tip.z);
    glEnd();
    glBegin(GL_POINTS);
    glVertex3d(pos.x, pos.y, pos.z);
    glEnd();
    glPopAttrib();
}
