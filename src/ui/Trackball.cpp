/*
 * Implements the orbit camera's math, its OpenGL setup and its drag handling. viewMatrix and
 * perspectiveMatrix are built from orientation, roll, distance, centre and the clipping range.
 * apply loads them into the fixed-function stacks, and readBack copies the resulting matrices and
 * viewport into the shared GLViewState. Drag steps unproject window points through those read-back
 * matrices, so mouseMove relies on an earlier apply having filled the state.
 */
#include "ui/Trackball.h"

#include "ui/GLViewState.h"

#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const double pi = 3.14159265358979323846;

// acos that answers the ends of its range for arguments beyond them (rounding).
double clampedAcos(double k) {
    // Dot products of unit vectors can land just past ±1 through rounding, where std::acos would
    // return NaN.
    if (k >= 1.0) return 0.0;
    if (k <= -1.0) return pi;
    return std::acos(k);
}

// Rotation matrix for the given degrees about the axis, normalised here first; c, s and t are cos,
// sin and 1 - cos of the angle.
Mat4d rotationAbout(double degrees, Vec3d axis) {
    axis.normalize();
    const double a = degrees / Trackball::degreesPerRadian;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    return Mat4d(x * x * t + c,     x * y * t - z * s, x * z * t + y * s, 0.0,
                 y * x * t + z * s, y * y * t + c,     y * z * t - x * s, 0.0,
                 x * z * t - y * s, y * z * t + x * s, z * z * t + c,     0.0,
                 0.0,               0.0,               0.0,               1.0);
}

// The quaternion product q·r: scalar part q.w r.w - v·u, vector part q.w u + r.w v + v × u. It is
// not commutative, so the order used in rotate matters.
Quaternion hamilton(const Quaternion& q, const Quaternion& r) {
    const Vec3d v(q.x, q.y, q.z), u(r.x, r.y, r.z);
    const Vec3d c = v.cross(u);
    return Quaternion(q.w * r.w - v.dot(u),
                      q.w * u.x + r.w * v.x + c.x,
                      q.w * u.y + r.w * v.y + c.y,
                      q.w * u.z + r.w * v.z + c.z);
}

Quaternion normalised(const Quaternion& q) {
    const double n2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (n2 == 0.0) return q;
    const double f = 1.0 / std::sqrt(n2);
    return Quaternion(q.w * f, q.x * f, q.y * f, q.z * f);
}

// The guide circle's display list, one per group of contexts that share lists. A list id from a
// context that is gone is not trusted: glIsList tells whether this context knows it.
std::map<const void*, GLuint>& circleLists() {
    static std::map<const void*, GLuint> lists;
    return lists;
}

// Key of the list map: the share group, because display lists are shared by its contexts. Null
// when no context is current.
const void* currentListSpace() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? static_cast<const void*>(context->shareGroup()) : nullptr;
}

// Answers 0 when this share group has no list yet; 0 is never a valid list name.
GLuint circleList() {
    const auto it = circleLists().find(currentListSpace());
    return it == circleLists().end() ? 0 : it->second;
}

}  // namespace

Trackball::Trackball(GLViewState* state) : state_(state) { updateAspect(); }

void Trackball::reset()
{
    orientation = Quaternion(1.0, 0.0, 0.0, 0.0);
    centre = Pnt3d(0.0, 0.0, 0.0);
    roll = 0.0;
    distance = 10.0;
    // Clipping range back to its defaults; each drag step rescales it from the pivot distance.
    zNear = 0.01;
    zFar = 100.0;
    updateAspect();
}

void Trackball::updateAspect()
{
    const double w = std::max(state_->width(), 1);
    const double h = std::max(state_->height(), 1);
    // Example 800×400: extentX 1, extentY 0.5, scale 0.5. toView then maps the left and right
    // edges to ±2 and the top and bottom edges to ±1.
    extentX = std::min(w / h, 1.0);
    extentY = std::min(h / w, 1.0);
    scale = std::min(extentX, extentY);
}

Pnt3d Trackball::toView(double px, double py) const
{
    const double w = std::max(state_->width(), 1);
    const double h = std::max(state_->height(), 1);
    return Pnt3d(2.0 * (px / w - 0.5) * extentX / scale, 2.0 * (py / h - 0.5) * extentY / scale, 0.0);
}

Pnt3d Trackball::toWindow(double vx, double vy) const
{
    const double w = state_->width();
    const double h = state_->height();
    return Pnt3d(w / 2.0 * (1.0 + scale * vx / extentX), h / 2.0 * (1.0 + scale * vy / extentY), 0.0);
}

Mat4d Trackball::perspectiveMatrix() const
{
    const double aspect = double(std::max(state_->width(), 1)) / std::max(state_->height(), 1);
    const double half = fieldOfView / 2.0 / degreesPerRadian;
    const double depth = zFar - zNear;
    // What gluPerspective does with a degenerate depth range: nothing.
    if (depth == 0.0) return Mat4d::identity();
    const double f = std::cos(half) / std::sin(half);
    return Mat4d(f / aspect, 0.0, 0.0, 0.0,
                 0.0, f, 0.0, 0.0,
                 0.0, 0.0, -(zFar + zNear) / depth, -2.0 * zNear * zFar / depth,
                 0.0, 0.0, -1.0, 0.0);
}

void Trackball::orientationAngleAxis(double& degrees, Vec3d& axis) const
{
    // This is the angle and axis of -q, which is the same rotation as q. At w = 1 (the reset
    // value) the angle comes out as 360 and the axis as zero, and viewMatrix skips a zero axis.
    degrees = 2.0 * clampedAcos(-orientation.w) * degreesPerRadian;
    axis = Vec3d(-orientation.x, -orientation.y, -orientation.z);
}

Mat4d Trackball::viewMatrix() const
{
    double angle;
    Vec3d axis;
    orientationAngleAxis(angle, axis);
    // Read right to left for a point: subtract centre, apply the orientation, roll about the view
    // axis, then push distance along -z.
    Mat4d m = Mat4d::translation(Vec3d(0.0, 0.0, -distance)) * rotationAbout(-roll, Vec3d(0.0, 0.0, 1.0));
    // A rotation about an axis of length 0 is no rotation.
    if (axis.length2() != 0.0) m = m * rotationAbout(angle, axis);
    return m * Mat4d::translation(Vec3d(-centre.x, -centre.y, -centre.z));
}

// ---- OpenGL -------------------------------------------------------------------------------

void Trackball::applyViewWithLights() { apply(true); }

void Trackball::applyView() { apply(false); }

void Trackball::apply(bool withLights)
{
    glPushAttrib(GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    // A pick keeps its pick matrix under the perspective.
    if (withLights) glLoadIdentity();
    const Mat4d projection = perspectiveMatrix();
    glMultMatrixd(projection.data());

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (withLights) {
        // Directional lights in eye coordinates: they move with the viewer.
        const GLfloat light0[] = {-0.5f, 0.5f, -1.0f, 0.0f};
        const GLfloat light1[] = {1.2f, 0.0f, 1.0f, 0.0f};
        const GLfloat light2[] = {-1.2f, 0.0f, 1.0f, 0.0f};
        const GLfloat light3[] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, light0);
        glLightfv(GL_LIGHT1, GL_POSITION, light1);
        glLightfv(GL_LIGHT2, GL_POSITION, light2);
        glLightfv(GL_LIGHT3, GL_POSITION, light3);
    }
    const Mat4d view = viewMatrix();
    glMultMatrixd(view.data());
    glPopAttrib();
    readBack();
}

void Trackball::readBack()
{
    // Reads the matrices as the stacks hold them now, so after a pick the projection includes the
    // pick matrix.
    glGetDoublev(GL_MODELVIEW_MATRIX, state_->modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, state_->projection.data());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) state_->viewport[i] = viewport[i];
}

void Trackball::drawOverlay()
{
    makeCircleList();
    drawCentre();
    drawCircles();
}

void Trackball::makeCircleList()
{
    const GLuint existing = circleList();
    if (existing != 0 && glIsList(existing)) return;
    // Two names are reserved but only the first is compiled. A 0 result means no names were
    // available, and the overlay is then drawn without circles.
    const GLuint list = glGenLists(2);
    if (list == 0) return;
    glNewList(list, GL_COMPILE);
    glBegin(GL_LINE_STRIP);
    // Unit circle in steps of 0.15 radian: i runs from 0 to 41 (41·0.15 = 6.15 ≤ 2π, 42·0.15 = 6.3
    // > 2π), and the final vertex at (1, 0) closes the gap.
    for (int i = 0; i * 0.15 <= 2.0 * pi; ++i) glVertex2d(std::cos(i * 0.15), std::sin(i * 0.15));
    glVertex2d(1.0, 0.0);
    glEnd();
    glEndList();
    circleLists()[currentListSpace()] = list;
}

void Trackball::drawCentre() const
{
    glPushAttrib(GL_TRANSFORM_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Identity followed by -distance along z is where viewMatrix puts the pivot, so the dot marks
    // the pivot whatever the orientation and roll.
    glLoadIdentity();
    glTranslated(0.0, 0.0, -distance);
    glDisable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(8.0f);
    if (dragMode == Rotate) glColor3d(1.0, 0.0, 0.0);
    else glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_POINTS);
    glVertex3d(0.0, 0.0, 0.0);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}

void Trackball::drawCircles() const
{
    glPushAttrib(GL_TRANSFORM_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With scale applied, a circle of radius 1 spans half the shorter side, the same unit toView
    // uses. The drawn guide radii therefore match the radii that mouseMove tests.
    glOrtho(-extentX, extentX, -extentY, extentY, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScaled(scale, scale, scale);

    const GLuint list = circleList();
    glPushMatrix();
    glScaled(innerRadius, innerRadius, innerRadius);
    // The inner circle is highlighted in rotate and roll/pan modes and the outer circle only in
    // roll/pan; a left press in the ring between them selects roll/pan.
    if (dragMode == Rotate || dragMode == RollOrPan) glColor3d(1.0, 0.0, 0.0);
    else glColor3d(0.0, 0.0, 0.0);
    if (list != 0) glCallList(list);
    glPopMatrix();

    glPushMatrix();
    glScaled(outerRadius, outerRadius, outerRadius);
    if (dragMode == RollOrPan) glColor3d(1.0, 0.0, 0.0);
    else glColor3d(0.0, 0.0, 0.0);
    if (list != 0) glCallList(list);
    glPopMatrix();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

// ---- mouse --------------------------------------------------------------------------------

void Trackball::mousePress(const PointerState& event)
{
    dragMode = Undecided;
    // The radius is recorded here, but the mode is chosen from the radius at the first move, not
    // at the press.
    pointerRadius = toView(event.x, event.y).length();
}

bool Trackball::unproject(double wx, double wy, double wz, Pnt3d& out) const
{
    const GLint viewport[4] = {state_->viewport[0], state_->viewport[1], state_->viewport[2],
                               state_->viewport[3]};
    return gluUnProject(wx, wy, wz, state_->modelview.data(), state_->projection.data(), viewport,
                        &out.x, &out.y, &out.z) == GL_TRUE;
}

void Trackball::mouseMove(const PointerState& previous, const PointerState& current)
{
    const Pnt3d a = toView(previous.x, previous.y);
    const Pnt3d b = toView(current.x, current.y);
    const double r = b.length();
    pointerRadius = r;

    const double w = state_->width();
    const double h = state_->height();
    // The near-plane point at the window centre: the eye, as far as the steps are concerned.
    Pnt3d eye;
    // The eye is the window centre at depth 0, unprojected through the matrices of the last apply;
    // a singular matrix abandons the whole step.
    if (!unproject(w * 0.5, h * 0.5, 0.0, eye)) return;
    const double d = (eye - centre).length();
    // At the pivot itself there is no distance to scale the clipping range by: a zero near
    // distance would flatten the depth range.
    if (d > 0.0) {
        // Example: a pivot 20 units away gives zNear 0.2 and zFar 200. Below 1 unit, zFar stays at
        // 10.
        zNear = d / 100.0;
        zFar = 10.0 * d > 10.0 ? 10.0 * d : 10.0;
    }

    if (current.buttons == Qt::LeftButton) {
        if (dragMode == Undecided) {
            // With the default radii, a left drag starting beyond 0.85 zooms, one between 0.55 and
            // 0.85 rolls, and one inside 0.55 rotates.
            if (r > outerRadius) dragMode = ZoomOrDolly;
            else if (r > innerRadius) dragMode = RollOrPan;
            else dragMode = Rotate;
        }
    } else if (current.buttons == Qt::MiddleButton) {
        // The middle button never selects Rotate. A drag already in Rotate from the left button
        // makes no step once the buttons become middle.
        if (dragMode == Undecided) dragMode = r < outerRadius ? RollOrPan : ZoomOrDolly;
        if (dragMode == Rotate) return;
    } else {
        // Any other button state, including combinations of buttons, makes no step.
        return;
    }

    // Mirror points behind the eye, as the rotate and pan formulas take them.
    Pnt3d p0, p1;
    const bool left = current.buttons == Qt::LeftButton;
    const bool needsPoints = dragMode == Rotate || (!left && dragMode == RollOrPan);
    // These points are unprojected at window depth 10 with y taken as h/2 - y, the form that pan
    // and rotate take; if either unproject fails the step is skipped.
    if (needsPoints && (!unproject(previous.x, h * 0.5 - previous.y, 10.0, p0) ||
                        !unproject(current.x, h * 0.5 - current.y, 10.0, p1)))
        return;

    switch (dragMode) {
    case ZoomOrDolly:
        if (left) zoom(a, b, d);
        else dolly(a, b, eye, d);
        break;
    case RollOrPan:
        if (left) rollStep(a, b);
        else pan(eye, p0, p1);
        break;
    case Rotate:
        rotate(eye, p0, p1);
        break;
    default:
        break;
    }
}

void Trackball::zoom(const Pnt3d& a, const Pnt3d& b, double d)
{
    // Moves in proportion to the pivot distance d: a change of +0.2 view units in y (downwards on
    // screen) at d = 20 shortens distance by 2.
    distance -= 0.5 * d * (b.y - a.y);
}

void Trackball::rollStep(const Pnt3d& a, const Pnt3d& b)
{
    // A pointer exactly at the view centre has no direction to turn from or to.
    if (a.length2() == 0.0 || b.length2() == 0.0) return;
    const Pnt3d ua = a.normalized(), ub = b.normalized();
    // This is the z of ub × ua, the sine of the turn between the two directions, converted to
    // degrees as if it were the angle; for small steps the two nearly agree.
    roll -= (ub.x * ua.y - ub.y * ua.x) * degreesPerRadian;
}

void Trackball::dolly(const Pnt3d& a, const Pnt3d& b, const Pnt3d& eye, double d)
{
    // Shifts the pivot along the eye-to-pivot line by the amount zoom would take off distance;
    // distance itself is unchanged.
    const Vec3d u = (eye - centre).normalized();
    centre -= u * (0.5 * d * (b.y - a.y));
}

void Trackball::pan(const Pnt3d& eye, const Pnt3d& p0, const Pnt3d& p1)
{
    const Vec3d n = eye - centre;
    const double q0 = (p0 - eye).dot(n), q1 = (p1 - eye).dot(n);
    // A line parallel to the pivot plane never meets it.
    if (q0 == 0.0 || q1 == 0.0) return;
    // x0 and x1 are where the lines from the eye through p0 and p1 meet the plane through the
    // pivot normal to n (t = -|n|²/q); the pivot then moves by eight times x1 - x0.
    const Pnt3d x0 = eye - (p0 - eye) * (n.length2() / q0);
    const Pnt3d x1 = eye - (p1 - eye) * (n.length2() / q1);
    centre -= (x1 - x0) * 8.0;
}

bool Trackball::sphereHit(const Pnt3d& eye, const Pnt3d& through, double rho, Vec3d& onSphere) const
{
    const Vec3d e = (through - eye).normalized();
    const double a = e.length2();
    const Vec3d fromCentre = eye - centre;
    const double b = 2.0 * fromCentre.dot(e);
    const double c = fromCentre.length2() - rho * rho;
    const double disc = b * b - 4.0 * a * c;
    if (a == 0.0 || disc < 0.0) return false;
    const double root = std::sqrt(disc);
    // The smaller t is the first crossing along e, and it may lie behind the eye.
    const double t = std::min((root - b) / (2.0 * a), (-b - root) / (2.0 * a));
    onSphere = (eye + e * t) - centre;
    return true;
}

void Trackball::rotate(const Pnt3d& eye, const Pnt3d& p0, const Pnt3d& p1)
{
    // The ray from the eye through the right edge of the inner guide circle grazes the sphere. rho
    // is the pivot's distance from that ray, found by Pythagoras with q, the ray's point closest
    // to the pivot, so on screen the sphere is exactly the size of the inner circle.
    const Pnt3d w = toWindow(innerRadius, 0.0);
    Pnt3d edge;
    if (!unproject(w.x, w.y, 0.0, edge)) return;
    const Vec3d u = (edge - eye).normalized();
    const double t = (centre - eye).dot(u);
    const Pnt3d q = eye + u * t;
    const double rho = std::sqrt(std::max(0.0, (eye - centre).length2() - (eye - q).length2()));

    // A line that misses the sphere gives no point to turn from: the step is left out rather
    // than letting a NaN into the orientation, which would never leave it again.
    Vec3d s0, s1;
    if (!sphereHit(eye, p0, rho, s0) || !sphereHit(eye, p1, rho, s1)) return;
    const Vec3d g0 = s0.normalized(), g1 = s1.normalized();
    // theta is the angle between the two sphere points seen from the pivot. The step quaternion
    // (cos 5θ, sin 5θ·m) turns by 10θ, so a drag across 3 degrees of the sphere turns the view by
    // 30.
    const double theta = clampedAcos(g1.dot(g0));
    const Vec3d m = g1.cross(g0).normalized();
    const Quaternion step(std::cos(5.0 * theta), std::sin(5.0 * theta) * m.x,
                          std::sin(5.0 * theta) * m.y, std::sin(5.0 * theta) * m.z);
    // Multiplying on the right applies the step in the orientation's own frame. Renormalising
    // after every step keeps rounding from pulling the quaternion off unit length.
    orientation = normalised(hamilton(orientation, step));
}
