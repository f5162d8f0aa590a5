/*
 * Turns pointer steps into manipulator geometry without a GL context. CameraView projects through
 * gluProject and gluUnProject, and HandleFrame supplies unit axes. The free functions convert a
 * step S0 -> S1 into a length along an axis, a scale factor bounded below by MinimumScaleFactor,
 * or a half rotation angle in the form dragRotation takes.
 */
#include "scene/ManipulatorMath.h"

#include "math/Angles.h"
#include "math/DeterministicMath.h"
#include "math/Quaternion.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

Pnt3d CameraView::project(const Pnt3d& world) const {
    const GLint rect[4] = {view[0], view[1], view[2], view[3]};
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    gluProject(world.x, world.y, world.z, model.data(), proj.data(), rect, &x, &y, &z);
    return Pnt3d(x, y, z);
}

Pnt3d CameraView::unproject(const Pnt3d& window) const {
    const GLint rect[4] = {view[0], view[1], view[2], view[3]};
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    gluUnProject(window.x, window.y, window.z, model.data(), proj.data(), rect, &x, &y, &z);
    return Pnt3d(x, y, z);
}

Pnt2d CameraView::screen(const Pnt3d& world) const {
    const Pnt3d w = project(world);
    return Pnt2d(w.x, w.y);
}

HandleFrame HandleFrame::of(const Mat4d& m) {
    HandleFrame f;
    f.c = Pnt3d(m[12], m[13], m[14]);
    f.X = Vec3d(m[0], m[1], m[2]).normalized();
    f.Y = Vec3d(m[4], m[5], m[6]).normalized();
    f.Z = Vec3d(m[8], m[9], m[10]).normalized();
    return f;
}

Mat4d HandleFrame::matrix() const {
    return Mat4d(X.x, Y.x, Z.x, c.x,
                 X.y, Y.y, Z.y, c.y,
                 X.z, Y.z, Z.z, c.z,
                 0.0, 0.0, 0.0, 1.0);
}

Vec3d HandleFrame::axis(int handle) const {
    switch (handle) {
        case 1: case 11: case 21: return X;
        case 2: case 12: case 22: return Y;
        case 3: case 13: case 23: return Z;
        default: return Vec3d();
    }
}

void screenRightUp(const Mat4d& V, Vec3d& R, Vec3d& U) {
    double L[3];
    for (int k = 0; k < 3; ++k) {
        L[k] = Vec3d(V[4 * k], V[4 * k + 1], V[4 * k + 2]).length();
        if (L[k] == 0.0) L[k] = 1.0;
    }
    // These are rows 0 and 1 of the 3x3 block, divided by the column lengths, with a zero length
    // taken as 1. For a rotation times a uniform scale they come out as unit world directions.
    R = Vec3d(V[0] / L[0], V[4] / L[1], V[8] / L[2]);
    U = Vec3d(V[1] / L[0], V[5] / L[1], V[9] / L[2]);
}

bool handleSize(const Mat4d& modelView, const Pnt3d& c, double& size) {
    Mat4d inv;
    if (!modelView.tryInverse(inv)) return false;
    // The inverse maps eye space to world space, so its translation is the eye and its negated
    // third column is the viewing direction.
    const Pnt3d eye(inv[12], inv[13], inv[14]);
    const Vec3d v = Vec3d(-inv[8], -inv[9], -inv[10]).normalized();
    // An eye at the origin looking along -z with c = (0, 0, -20) gives size 2. A centre behind the
    // eye gives a negative size.
    size = (c - eye).dot(v) / 10.0;
    return true;
}

namespace {

double dot2(const Pnt2d& a, const Pnt2d& b) { return a.x * b.x + a.y * b.y; }
Pnt2d minus2(const Pnt2d& a, const Pnt2d& b) { return Pnt2d(a.x - b.x, a.y - b.y); }

}  // namespace

bool screenLineStep(const Pnt2d& SC, const Pnt2d& SA, const Pnt2d& S0, const Pnt2d& S1, double& t) {
    const Pnt2d u = minus2(SA, SC);
    const double u2 = dot2(u, u);
    if (u2 < 1e-12) return false;
    // Both pointer points projected onto the screen line through SC along u.
    const double a0 = dot2(minus2(S0, SC), u) / u2;
    const double a1 = dot2(minus2(S1, SC), u) / u2;
    const Pnt2d P0(SC.x + u.x * a0, SC.y + u.y * a0);
    const Pnt2d P1(SC.x + u.x * a1, SC.y + u.y * a1);
    // This equals a1 - a0. For example, SC = (0, 0), SA = (10, 0), S0 = (5, 3) and S1 = (25, -1)
    // give a0 = 0.5, a1 = 2.5 and t = 2.
    t = dot2(minus2(P1, P0), u) / u2;
    return true;
}

double boundedScaleFactor(double f) { return f < MinimumScaleFactor ? MinimumScaleFactor : f; }

double uniformScaleFactor(const Pnt2d& S0, const Pnt2d& S1, const Mat2i& view) {
    const double m = view[2] < view[3] ? view[3] : view[2];
    if (m <= 0.0) return 1.0;
    const Pnt2d d = minus2(S1, S0);
    const double L = std::sqrt(dot2(d, d));
    // With an 800 by 600 viewport and a step (0, 0) -> (40, -30), L = 50 and d.x + d.y = 10, so f
    // = 1.0625. A long step left or down can make f zero or negative before the bound applies.
    const double f = d.x + d.y < 0.0 ? 1.0 - L / m : 1.0 + L / m;
    return boundedScaleFactor(f);
}

double screenTurn(const Pnt2d& SC, const Pnt2d& S0, const Pnt2d& S1) {
    // This is the negated cross product of S0 - SC and S1 - SC, so S0 = (1, 0) and S1 = (0, -1)
    // about the origin give 1.
    return (S0.y - SC.y) * (S1.x - SC.x) - (S0.x - SC.x) * (S1.y - SC.y);
}

double angleFromCosine(double kappa) {
    // Rounding can push a dot product of unit vectors just past ±1, where acos would give NaN.
    if (kappa >= 1.0) return 0.0;
    if (kappa <= -1.0) return Pi;
    return DeterministicMath::acos(kappa);
}

bool freeRotationHalfAngle(const Pnt2d& SC, const Pnt2d& S0, const Pnt2d& S1, double& half) {
    const Pnt2d a = minus2(S0, SC), b = minus2(S1, SC);
    const double la = std::sqrt(dot2(a, a)), lb = std::sqrt(dot2(b, b));
    if (la == 0.0 || lb == 0.0) return false;
    const double angle = angleFromCosine(dot2(a, b) / (la * lb));
    half = screenTurn(SC, S0, S1) >= 0.0 ? angle / 2.0 : -angle / 2.0;
    return true;
}

namespace {

// Where the line of sight from E through P meets the plane through c normal to D.
bool onRotationPlane(const Pnt3d& c, const Vec3d& D, const Pnt3d& E, const Pnt3d& P, Pnt3d& Q) {
    const double across = D.dot(P - E);
    if (across == 0.0) return false;
    // Q = P - (P - E) tau stays on the line of sight and satisfies (Q - c) . D = 0. A tiny across
    // can make Q infinite, which the finite check catches.
    const double tau = (P - c).dot(D) / across;
    Q = P - (P - E) * tau;
    return std::isfinite(Q.x) && std::isfinite(Q.y) && std::isfinite(Q.z);
}

}  // namespace

bool axisRotationHalfAngle(const Pnt3d& c, const Vec3d& D, const Pnt3d& E, const Pnt3d& p0,
                           const Pnt3d& p1, double turn, double& half) {
    Pnt3d Q0, Q1;
    if (!onRotationPlane(c, D, E, p0, Q0) || !onRotationPlane(c, D, E, p1, Q1)) return false;
    const Vec3d A = (Q0 - c).normalized(), B = (Q1 - c).normalized();
    const double angle = angleFromCosine(A.dot(B));
    // Seen from the side D points to, a clockwise screen turn is a negative right-handed turn
    // about D, so the side the eye is on sets the sign together with turn.
    half = turn * (E - c).dot(D) >= 0.0 ? -angle / 2.0 : angle / 2.0;
    return true;
}

Mat4d dragRotation(const Vec3d& n, double half) {
    const DeterministicMath::SineCosine turn = DeterministicMath::sinCos(half);
    const double s = turn.sin;
    const Quaternion q(turn.cos, n.x * s, n.y * s, n.z * s);
    // All four components are zero only for a zero n with cos half exactly 0, and that case
    // returns the identity.
    if (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z == 0.0) return Mat4d::identity();
    return q.toMat4d();
}
