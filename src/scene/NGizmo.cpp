/*
 * Draws translate, rotate and scale handles on the frame of the reference (last) target, and turns
 * pointer drag steps into changes of the targets' tx/ty/tz, sx/sy/sz and rx/ry/rz plugs. Pulling
 * "renderOut" runs draw: it builds the shared display lists, gathers a DrawState from the
 * reference target, the GL model-view and the camera, then draws each handle group in two passes.
 * The first pass uses the normal depth test; the second draws only the hidden parts, in paler
 * colours. Pulling "update" runs applyDrag, which reads "p0", "p1" and "axis", takes the first
 * Camera below the root, and picks translation, scaling or rotation by the handle number's range.
 * Each handle is drawn under its own pick name, so picking reports the handle number.
 */
#include "scene/NGizmo.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Angles.h"
#include "scene/EulerRotation.h"
#include "scene/GlyphDrawing.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <list>

namespace {

// Base of two display lists shared by every gizmo: the base holds the arrow and base + 1 holds the
// cube. It stays zero until buildArrowList succeeds.
GLuint sharedArrowList = 0;

const Rgb3d Yellow(1.0, 1.0, 0.0);

// These range tests rely on the enum's numbering: translate axes are 1 to 3, rotate handles 11 to
// 14 (RotateFree included), and scale axes 21 to 23. TranslateScreen and ScaleUniform therefore
// fall outside the axis tests and are handled on their own.
bool isTranslateAxis(int h) { return h >= NGizmo::TranslateX && h <= NGizmo::TranslateZ; }
bool isRotate(int h) { return h >= NGizmo::RotateX && h <= NGizmo::RotateFree; }
bool isScaleAxis(int h) { return h >= NGizmo::ScaleX && h <= NGizmo::ScaleZ; }

void beginPass(int pass) {
    // Pass 2 keeps only fragments farther away than what the depth buffer holds, that is, the
    // parts hidden behind other geometry. The attribute push lets endPass restore the caller's
    // depth function. Pass 1 leaves GL state untouched.
    if (pass != 2) return;
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_GREATER);
}

void endPass(int pass) {
    if (pass == 2) glPopAttrib();
}

void vertex(const Pnt3d& p) { glVertex3d(p.x, p.y, p.z); }

// The arrow along +z: a shaft of length 0.8 and a cone from 0.8 to 1.0.
void arrowGeometry() {
    glPushAttrib(GL_TRANSFORM_BIT);
    glPushMatrix();
    glPushAttrib(GL_LINE_BIT | GL_LIGHTING_BIT);
    glLineWidth(2.0f);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 0.8);
    glEnd();
    // The line-width and lighting attributes are popped before the cone, so the cone is drawn with
    // lighting as the caller left it.
    glPopAttrib();
    glTranslated(0, 0, 0.8);
    // The cone is built in unit space and then scaled by 0.2: gluCylinder's height of 1 becomes
    // 0.2, running from 0.8 to 1.0, and its base radius of 0.33 becomes about 0.066.
    glScaled(0.2, 0.2, 0.2);
    GLUquadric* q = GlyphDrawing::quadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricNormals(q, GLU_SMOOTH);
    gluCylinder(q, 0.33, 0.0, 1.0, 16, 1);
    gluDisk(q, 0.33, 0.0, 16, 1);
    glPopMatrix();
    glPopAttrib();
}

// A cube of side 0.2 centred at 1.3 on +z.
void cubeGeometry() {
    glPushAttrib(GL_LIGHTING_BIT | GL_TRANSFORM_BIT);
    glPushMatrix();
    glTranslated(0, 0, 1.3);
    // The ±1 vertices scaled by 0.1 give a side of 0.2, spanning 1.2 to 1.4 on z, just past the
    // arrow's tip at 1.0.
    glScaled(0.1, 0.1, 0.1);
    glBegin(GL_QUADS);
    glNormal3d(-1, 0, 0);
    glVertex3d(-1, -1, -1); glVertex3d(-1, -1, 1); glVertex3d(-1, 1, 1); glVertex3d(-1, 1, -1);
    glNormal3d(1, 0, 0);
    glVertex3d(1, -1, -1); glVertex3d(1, 1, -1); glVertex3d(1, 1, 1); glVertex3d(1, -1, 1);
    glNormal3d(0, -1, 0);
    glVertex3d(-1, -1, -1); glVertex3d(1, -1, -1); glVertex3d(1, -1, 1); glVertex3d(-1, -1, 1);
    glNormal3d(0, 1, 0);
    glVertex3d(-1, 1, -1); glVertex3d(-1, 1, 1); glVertex3d(1, 1, 1); glVertex3d(1, 1, -1);
    glNormal3d(0, 0, -1);
    glVertex3d(-1, -1, -1); glVertex3d(-1, 1, -1); glVertex3d(1, 1, -1); glVertex3d(1, -1, -1);
    glNormal3d(0, 0, 1);
    glVertex3d(-1, -1, 1); glVertex3d(1, -1, 1); glVertex3d(1, 1, 1); glVertex3d(-1, 1, 1);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}

// A circle of 32 points about c in the plane of the unit vectors a and b.
Pnt3d circlePoint(const Pnt3d& c, const Vec3d& a, const Vec3d& b, double radius, int k) {
    // Each k advances Pi/16, so k from 0 to 31 closes the circle. For example, k = 8 gives t =
    // Pi/2, the point c + b * radius.
    const double t = k * Pi / 16.0;
    return c + (a * std::cos(t) + b * std::sin(t)) * radius;
}

void screenCircle(const Pnt3d& c, const Vec3d& R, const Vec3d& U, double radius) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 32; ++k) vertex(circlePoint(c, R, U, radius, k));
    glEnd();
}

// The half of the circle facing n solid, the other half dashed; without n (no camera, or a
// target frame without inverse) the whole circle is solid.
void circleFacing(const Vec3d& a, const Vec3d& b, const Vec3d* n, double radius) {
    const Pnt3d origin(0, 0, 0);
    // Only the sign of the dot product matters, so n need not be unit length. Each segment is
    // judged by its start point k, and the last segment wraps from k = 31 back to 0 through % 32.
    // A segment whose start point gives exactly zero is drawn in neither loop.
    auto side = [&](int k) { return n == nullptr ? 1.0 : circlePoint(origin, a, b, radius, k).dot(*n); };
    glBegin(GL_LINES);
    for (int k = 0; k < 32; ++k)
        if (side(k) > 0.0) {
            vertex(circlePoint(origin, a, b, radius, k));
            vertex(circlePoint(origin, a, b, radius, (k + 1) % 32));
        }
    glEnd();
    // Stippling is enabled inside its own attribute push, so the dashes stop with this circle.
    glPushAttrib(GL_LINE_BIT);
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    for (int k = 0; k < 32; ++k)
        if (side(k) < 0.0) {
            vertex(circlePoint(origin, a, b, radius, k));
            vertex(circlePoint(origin, a, b, radius, (k + 1) % 32));
        }
    glEnd();
    glPopAttrib();
}

// Read-modify-write: every drag step adds its own increment to the current value, so a drag
// accumulates over its steps.
void addToDouble(DagNode* node, const char* plug, double delta) { node->setDouble(plug, node->getDouble(plug) + delta); }

}  // namespace

// What one draw of the handles works with.
struct NGizmo::DrawState {
    // frame and F are the reference target's handle frame and its matrix; R and U are the screen's
    // right and up directions; axis is the active handle; n is the eye position in the target's
    // frame, valid only when facing is set.
    HandleFrame frame;
    Mat4d F;
    Vec3d R, U;
    double size = 0.0;
    int axis = 0;
    bool isEasy = true, rotate = true;
    bool facing = false;  // whether n is known
    Vec3d n;

    void colour(int handle, int pass) const {
        // A handle is drawn as active only when it equals "axis". NoHandle is excluded, so the
        // guide lines never turn yellow even when "axis" is 0.
        const Rgb3d c = handleColour(handle, handle != NoHandle && handle == axis, pass);
        glColor3d(c.r, c.g, c.b);
    }
    // The list drawn three times in the frame: along Z, Y, X (handles given in that order).
    void inFrame(GLuint list, const int (&handles)[3], int pass) const {
        glPushMatrix();
        glMultMatrixd(F.data());
        glScaled(size, size, size);
        for (int i = 0; i < 3; ++i) {
            // The rotations accumulate. Rx(-90) turns the list's +z into +y, and Rx(-90)·Ry(90)
            // turns +z into +x, matching the Z, Y, X order of handles.
            if (i == 1) glRotated(-90.0, 1.0, 0.0, 0.0);
            if (i == 2) glRotated(90.0, 0.0, 1.0, 0.0);
            colour(handles[i], pass);
            glPushName(handles[i]);
            glCallList(list);
            glPopName();
        }
        glPopMatrix();
    }
};

const String& NGizmo::staticTypeName() {
    static const String name("Gizmo");
    return name;
}

DagNode* NGizmo::create() { return new NGizmo(); }

void NGizmo::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    // "axis" defaults to TranslateScreen, so a drag with no handle chosen moves the targets in the
    // screen plane.
    block->addSignal("transform", false, true);
    block->addBool(false, "visible", false, true);
    block->addInt(TranslateScreen, 0, IntBound, "axis", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "size", false, true);
    block->addMat4d(Mat4d::identity(), "model", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "p0", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "p1", false, true);
    block->addSignal("update", false, true);
    block->addBool(true, "isEasy", true, true);
    block->addBool(true, "translate", true, true);
    block->addBool(true, "rotate", true, true);
    block->addBool(true, "scale", true, true);
    // Only a new "p0" or "p1" dirties "update", so each new pointer pair applies exactly one step;
    // changing "axis" alone applies none.
    block->affects("p0", "update");
    block->affects("p1", "update");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"axis", "isEasy", "model", "rotate", "scale", "translate", "visible"}, "renderOut");
    block->readsWithoutDirtying("axis", "update");
    block->writtenBy(Plug::Writer::Manipulator, {"visible", "axis"});
    connectDefaults();
}

void NGizmo::connectDefaults() {
    // "renderIn" follows the parent's "renderIn", and only when the gizmo was made under a parent.
    if (parent() != nullptr) connect(parent(), "renderIn", this, "renderIn");
}

void NGizmo::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw();
    else if (name == "update")
        applyDrag();
}

std::vector<DagNode*> NGizmo::targets() {
    std::vector<DagNode*> nodes;
    // Without a "transform" plug the list is empty. Otherwise its order is the order outputNodes
    // gives, and callers treat the last entry as the reference.
    if (Plug* transform = plug("transform")) transform->outputNodes(nodes);
    return nodes;
}

Vec3d NGizmo::targetAxis() {
    const std::vector<DagNode*> nodes = targets();
    // With no target the result is the zero vector.
    if (nodes.empty()) return Vec3d();
    return HandleFrame::of(nodes.back()->getMat4d("matChild")).axis(getInt("axis"));
}

CameraView NGizmo::cameraView(DagNode* camera) {
    CameraView view;
    view.model = camera->getMat4d("model");
    view.proj = camera->getMat4d("proj");
    view.view = camera->getMat2i("view");
    return view;
}

Pnt3d NGizmo::project(DagNode* camera, const Pnt3d& world) { return cameraView(camera).project(world); }

Pnt3d NGizmo::unproject(DagNode* camera, const Pnt3d& window) { return cameraView(camera).unproject(window); }

DagNode* NGizmo::dragCamera() {
    // With no root, or no Camera anywhere below it, there is no camera, and drag steps do nothing.
    if (root() == nullptr) return nullptr;
    std::list<DagNode*> cameras;
    root()->findDescendantsByType("Camera", cameras);
    return cameras.empty() ? nullptr : cameras.front();
}

// ---- drag ------------------------------------------------------------------------------

void NGizmo::applyDrag() {
    const Pnt3d p0 = getPnt3d("p0");
    const Pnt3d p1 = getPnt3d("p1");
    // The signal is set before any early return, so a step that finds no target or camera still
    // completes the pull without moving anything.
    setSignal("update");
    const std::vector<DagNode*> nodes = targets();
    if (nodes.empty()) return;
    // The camera is filled in after construction, and its view is taken only once the camera is
    // known to exist.
    DragStep step{HandleFrame::of(nodes.back()->getMat4d("matChild")), getInt("axis"), p0, p1, nullptr, CameraView()};
    step.camera = dragCamera();
    if (step.camera == nullptr) return;
    step.view = cameraView(step.camera);

    // The screen handle moves by the raw world difference: for p0 = (0,0,0) and p1 = (1,2,0),
    // every target gets tx += 1 and ty += 2. Axis handles keep only the part of the step along the
    // axis, as measured on screen.
    if (step.axis == TranslateScreen)
        translateTargets(nodes, p1 - p0);
    else if (isTranslateAxis(step.axis))
        translateTargets(nodes, axisTranslation(step));
    else if (isScaleAxis(step.axis) || step.axis == ScaleUniform)
        scaleTargets(nodes, step);
    else if (isRotate(step.axis))
        rotateTargets(nodes, step);
}

Vec3d NGizmo::axisTranslation(const DragStep& s) {
    const Vec3d D = s.frame.axis(s.axis);
    double t = 0.0;
    // The step is measured between the screen images of the centre and the centre plus D; t is in
    // units of D. When screenLineStep fails, the zero vector is returned and the targets stay put.
    // With t = 0.5 and D = (1,0,0), the move is (0.5, 0, 0).
    if (!screenLineStep(s.view.screen(s.frame.c), s.view.screen(s.frame.c + D), s.view.screen(s.p0),
                        s.view.screen(s.p1), t))
        return Vec3d();
    return D * t;
}

void NGizmo::translateTargets(const std::vector<DagNode*>& nodes, const Vec3d& d) {
    for (DagNode* target : nodes) {
        addToDouble(target, "tx", d.x);
        addToDouble(target, "ty", d.y);
        addToDouble(target, "tz", d.z);
    }
}

void NGizmo::scaleTargets(const std::vector<DagNode*>& nodes, const DragStep& s) {
    // Indexed by axis - ScaleX: ScaleY (22) gives index 1, which is "sy".
    static const char* const factors[3] = {"sx", "sy", "sz"};
    double f = 1.0;
    int first = 0, count = 3;
    if (s.axis == ScaleUniform) {
        f = uniformScaleFactor(s.view.screen(s.p0), s.view.screen(s.p1), s.view.view);
    } else {
        const Vec3d D = s.frame.axis(s.axis);
        double t = 0.0;
        // an axis pointing at the camera has no screen image to measure the step along
        if (!screenLineStep(s.view.screen(s.frame.c), s.view.screen(s.frame.c + D), s.view.screen(s.p0),
                            s.view.screen(s.p1), t))
            return;
        // Adding 1 makes a step of zero a factor of 1. Dragging half the axis's screen length
        // gives t = 0.5, so the factor is 1.5 before boundedScaleFactor applies its limits. The
        // factor multiplies the current value, so the steps of one drag compound.
        f = boundedScaleFactor(t + 1.0);
        first = s.axis - ScaleX;
        count = 1;
    }
    for (DagNode* target : nodes)
        for (int i = first; i < first + count; ++i)
            target->setDouble(factors[i], target->getDouble(factors[i]) * f);
}

// The targets follow the pointer: a clockwise turn on the screen turns them clockwise as the
// viewer sees them. A step whose angle is undefined (the pointer on the centre, a line of
// sight parallel to the rotation plane) changes nothing.
void NGizmo::rotateTargets(const std::vector<DagNode*>& nodes, const DragStep& s) {
    const Pnt2d SC = s.view.screen(s.frame.c), S0 = s.view.screen(s.p0), S1 = s.view.screen(s.p1);
    double half = 0.0;
    Vec3d n;
    if (s.axis == RotateFree) {
        // Free rotation turns about the camera's view direction. An axis handle turns about the
        // frame's axis, with the on-screen turn of the pointer around the centre deciding the
        // direction.
        if (!freeRotationHalfAngle(SC, S0, S1, half)) return;
        n = s.camera->getVec3d("dir").normalized();
    } else {
        const Vec3d D = s.frame.axis(s.axis);
        const Pnt3d eye = s.camera->getPnt3d("eye");
        if (!axisRotationHalfAngle(s.frame.c, D, eye, s.p0, s.p1, screenTurn(SC, S0, S1), half)) return;
        n = D.normalized();
    }
    // Every target turns about the same axis, the one taken from the reference target's frame.
    const Mat4d rotation = dragRotation(n, half);
    for (DagNode* target : nodes) {
        // The step is applied on the left of each target's own "rotate" matrix. The product is
        // then written back as Euler angles, which replace rx, ry and rz rather than adding to
        // them.
        const Vec3d angles = eulerAnglesOf(rotation * target->getMat4d("rotate"));
        target->setDouble("rx", angles.x);
        target->setDouble("ry", angles.y);
        target->setDouble("rz", angles.z);
    }
}

// ---- drawing ---------------------------------------------------------------------------

std::vector<int> NGizmo::shownHandles(bool isEasy, bool translate, bool rotate, bool scale) {
    // The order matches the drawing: translate Z, Y, X then the screen square; rotate X, Y, Z then
    // the free circle; the uniform diamond then scale Z, Y, X. In easy mode only the three single
    // handles remain; with all switches on this gives {4, 14, 24}. Twelve is the most that can be
    // shown.
    std::vector<int> handles;
    handles.reserve(12);
    if (translate) {
        if (!isEasy) handles.insert(handles.end(), {TranslateZ, TranslateY, TranslateX});
        handles.push_back(TranslateScreen);
    }
    if (rotate) {
        if (!isEasy) handles.insert(handles.end(), {RotateX, RotateY, RotateZ});
        handles.push_back(RotateFree);
    }
    if (scale) {
        handles.push_back(ScaleUniform);
        if (!isEasy) handles.insert(handles.end(), {ScaleZ, ScaleY, ScaleX});
    }
    return handles;
}

Rgb3d NGizmo::handleColour(int handle, bool active, int pass) {
    const bool front = pass != 2;
    if (active) {
        // An active handle is yellow in front. Behind other geometry it stays yellow only for the
        // scale axes; for example, an active RotateX in pass 2 is (0.7, 0.7, 0.6).
        if (front || isScaleAxis(handle)) return Yellow;
        return handle == ScaleUniform ? Rgb3d(0.7, 0.7, 0.0) : Rgb3d(0.7, 0.7, 0.6);
    }
    switch (handle) {
        case TranslateX: case RotateX: case ScaleX:
            return front ? Rgb3d(1, 0, 0) : Rgb3d(0.7, 0.6, 0.6);
        case TranslateY: case RotateY: case ScaleY:
            return front ? Rgb3d(0, 1, 0) : Rgb3d(0.6, 0.7, 0.6);
        case TranslateZ: case RotateZ: case ScaleZ:
            return front ? Rgb3d(0, 0, 1) : Rgb3d(0.6, 0.6, 0.7);
        case TranslateScreen: case RotateFree:
            return front ? Rgb3d(0, 1, 1) : Rgb3d(0.6, 0.7, 0.7);
        default:  // the uniform scale diamond and the unnamed guide lines
            return front ? Rgb3d(0, 1, 1) : Rgb3d(0, 0.7, 0.7);
    }
}

unsigned NGizmo::arrowList() { return sharedArrowList; }

void NGizmo::buildArrowList() {
    // A list made in another, unshared context is unknown here: make them again.
    if (sharedArrowList != 0 && glIsList(sharedArrowList)) return;
    sharedArrowList = glGenLists(2);
    // When glGenLists gives 0, nothing is built and the next draw tries again.
    if (sharedArrowList == 0) return;
    glNewList(sharedArrowList, GL_COMPILE);
    arrowGeometry();
    glEndList();
    glNewList(sharedArrowList + 1, GL_COMPILE);
    cubeGeometry();
    glEndList();
}

void NGizmo::draw() {
    buildArrowList();
    // Read only so that "renderIn" is brought up to date before drawing; the value itself is not
    // used.
    getInt("renderIn");
    DrawState state;
    // "renderOut" is signalled even when the gizmo is hidden or has nothing to draw.
    if (getBool("visible") && prepareDraw(state)) {
        pushPickName();
        if (getBool("translate")) drawTranslate(state);
        // The rotate switch is taken from the state because drawScale also needs it to decide
        // whether to draw its guide circle.
        if (state.rotate) drawRotate(state);
        if (getBool("scale")) drawScale(state);
        popPickName();
    }
    setSignal("renderOut");
}

// False when there is nothing to draw: no target, or a model-view without inverse to size the
// handles by.
bool NGizmo::prepareDraw(DrawState& state) {
    const std::vector<DagNode*> nodes = targets();
    if (nodes.empty()) return false;
    const Mat4d M = nodes.back()->getMat4d("matChild");
    state.frame = HandleFrame::of(M);
    state.F = state.frame.matrix();
    Mat4d modelView = Mat4d::identity();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
    // The size belongs to this drawing alone: the "size" plug is left as it is.
    if (!handleSize(modelView, state.frame.c, state.size)) {
        Mat4d::reportSingular();
        return false;
    }
    // R and U come from the "model" plug (the camera's model, in the default scene), not from the
    // GL matrix read above.
    screenRightUp(getMat4d("model"), state.R, state.U);
    state.axis = getInt("axis");
    state.isEasy = getBool("isEasy");
    state.rotate = getBool("rotate");

    // The eye seen from the target's own frame tells which half of each circle faces the viewer.
    Mat4d toTarget;
    // The camera is looked up only when rotation is shown, since only the axis circles use n.
    DagNode* camera = state.rotate ? dragCamera() : nullptr;
    // When M has no inverse, facing stays false and the axis circles are drawn fully solid.
    if (camera != nullptr && GlyphDrawing::invertUserMatrix(M, toTarget)) {
        Pnt3d eye = unproject(camera, Pnt3d(0, 0, 0));
        toTarget.apply(eye);
        state.n = eye.toVec3d();
        state.facing = true;
    }
    return true;
}

void NGizmo::drawTranslate(const DrawState& s) {
    // The square's half-side is size / 6. With size = 0.6 the square is 0.2 across, centred on c
    // and facing the screen.
    const double q = s.size / 6.0;
    const Pnt3d& c = s.frame.c;
    for (int pass = 1; pass <= 2; ++pass) {
        beginPass(pass);
        if (!s.isEasy) {
            glPushAttrib(GL_TRANSFORM_BIT);
            s.inFrame(sharedArrowList, {TranslateZ, TranslateY, TranslateX}, pass);
            glPopAttrib();
        }
        glPushAttrib(GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        s.colour(TranslateScreen, pass);
        glPushName(TranslateScreen);
        glBegin(GL_QUADS);
        vertex(c + s.R * q - s.U * q);
        vertex(c + s.R * q + s.U * q);
        vertex(c - s.R * q + s.U * q);
        vertex(c - s.R * q - s.U * q);
        glEnd();
        glPopName();
        glPopAttrib();
        endPass(pass);
    }
}

void NGizmo::drawRotate(const DrawState& s) {
    // The pairs (A[i], B[i]) span the planes y–z, z–x and x–y, whose normals are x, y and z,
    // matching RotateX + i.
    static const Vec3d A[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    static const Vec3d B[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    glPushAttrib(GL_TRANSFORM_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    for (int pass = 1; pass <= 2; ++pass) {
        beginPass(pass);
        if (!s.isEasy) {
            glPushMatrix();
            glMultMatrixd(s.F.data());
            for (int i = 0; i < 3; ++i) {
                s.colour(RotateX + i, pass);
                glPushName(RotateX + i);
                circleFacing(A[i], B[i], s.facing ? &s.n : nullptr, s.size);
                glPopName();
            }
            glPopMatrix();
        }
        s.colour(RotateFree, pass);
        glPushName(RotateFree);
        // The free circle, at 1.2 times the size, lies outside the axis circles, whose radius is
        // the size itself.
        screenCircle(s.frame.c, s.R, s.U, 1.2 * s.size);
        glPopName();
        endPass(pass);
    }
    glPopAttrib();
}

void NGizmo::drawScale(const DrawState& s) {
    const double r = 1.2 * s.size;
    const Pnt3d& c = s.frame.c;
    const double diagonal = 45.0 * DegreesToRadians;
    // The diamond sits on the screen's up-right diagonal. With size = 1: r = 1.2, P lies 1.2 from
    // c, Q lies 1.44 from c, and e = 0.12.
    const Pnt3d P = c + (s.R * std::cos(diagonal) + s.U * std::sin(diagonal)) * r;
    const Pnt3d Q = c + (P - c) * 1.2;
    const double e = 0.1 * r;
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    for (int pass = 1; pass <= 2; ++pass) {
        beginPass(pass);
        // Pass 1 ends with lighting on for the cubes, so each pass turns it off again before
        // drawing its lines.
        glDisable(GL_LIGHTING);
        // When the rotate handles are off, a dashed circle of radius r stands in for the free
        // circle, so the guide line P–Q still starts on a circle.
        if (!s.rotate) {
            s.colour(NoHandle, pass);
            glPushAttrib(GL_LINE_BIT);
            glLineStipple(1, 0xAAAA);
            glEnable(GL_LINE_STIPPLE);
            screenCircle(c, s.R, s.U, r);
            glPopAttrib();
        }
        s.colour(NoHandle, pass);
        glBegin(GL_LINES);
        vertex(P);
        vertex(Q);
        glEnd();
        s.colour(ScaleUniform, pass);
        glPushName(ScaleUniform);
        glBegin(GL_QUADS);
        vertex(Q + (s.R - s.U) * e);
        vertex(Q + (s.R * 3.0 + s.U) * e);
        vertex(Q + (s.R + s.U * 3.0) * e);
        vertex(Q + (s.U - s.R) * e);
        glEnd();
        glPopName();
        // Lighting is on for the scale cubes only; the push made before the loop restores the
        // caller's lighting.
        glEnable(GL_LIGHTING);
        if (!s.isEasy) s.inFrame(sharedArrowList + 1, {ScaleZ, ScaleY, ScaleX}, pass);
        endPass(pass);
    }
    glPopAttrib();
}
