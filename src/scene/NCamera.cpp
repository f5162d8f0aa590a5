/*
 * Keeps a camera's placement in step with its transform parent and draws a translucent
 * movie-camera glyph for it. init declares the plugs and their dependencies, including the ones
 * the viewport and renderer write, then places a Transform above the node. compute dispatches on
 * the requested plug: "imatParent" and "model" both become the inverse of "matParent", "eye" is
 * taken from the inverse of "model", and "renderOut" draws. Drawing asks drawsGlyph first, then
 * builds the glyph from local helpers in the camera's own frame, scaled by "size".
 */
#include "scene/NCamera.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/BBox3d.h"
#include "scene/GlyphDrawing.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugFrustum.h"

#include <GL/gl.h>
#include <GL/glu.h>

const String& NCamera::staticTypeName() {
    static const String name("Camera");
    return name;
}

DagNode* NCamera::create() { return new NCamera(); }

void NCamera::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    block->addInt(0, -IntBound, IntBound, "f", false, true);
    block->addDouble(0.0, 0.0, DoubleBound, "dt", false, true);
    block->addSignal("update", false, true);
    block->addSignal("signal", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "eye", true, true);
    block->addVec3d(Vec3d(0, 0, 0), "dir", true, true);
    block->addVec3d(Vec3d(0, 1, 0), "up", true, true);
    block->addMat4d(Mat4d::identity(), "model", false, true);
    block->addMat4d(Mat4d::identity(), "proj", false, true);
    block->addMat2i(Mat2i(), "view", false, true);
    // The frustum plug is built here and handed to the block; when the block refuses it, this node
    // still owns it and deletes it.
    PlugFrustum* frustum = new PlugFrustum(block);
    frustum->allocData();
    if (!block->addPlug(frustum, "frustum", false, true)) delete frustum;
    block->addDouble(0.0, 0.0, DoubleBound, "zNear", true, true);
    block->addDouble(0.0, 0.0, DoubleBound, "zFar", true, true);
    block->addDouble(0.5, 0.0, DoubleBound, "size", true, true);
    block->addBool(false, "rendering", false, true);
    block->addBool(true, "isVisible", false, true);
    block->addInt(320, -IntBound, IntBound, "width", true, true);
    block->addInt(240, -IntBound, IntBound, "height", true, true);
    block->addSignal("constraintAim", false, true);
    // "matParent" feeds both "imatParent" and "model", and "model" feeds "eye", so a moved parent
    // makes the eye out of date through the chain.
    block->affects("matParent", "imatParent");
    block->affects("matParent", "model");
    block->affects("model", "eye");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"isVisible", "model", "sel", "size"}, "renderOut");
    // The viewport and the renderer write what they see through the camera with, and hide its
    // glyph while they look through it.
    block->writtenBy(Plug::Writer::Drawing,
                     {"dir", "up", "model", "proj", "view", "frustum", "zNear", "zFar", "isVisible"});
    NTransform::insertTransformAbove(this, NTransform::ClockLinks::FrameAndStep);
}

void NCamera::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw();
    else if (name == "imatParent")
        storeInverseOfParent("imatParent");
    else if (name == "model")
        storeInverseOfParent("model");
    else if (name == "eye")
        computeEye();
}

void NCamera::storeInverseOfParent(const char* plug) {
    Mat4d inverse;
    if (GlyphDrawing::invertUserMatrix(getMat4d("matParent"), inverse)) setMat4d(plug, inverse);
}

// The camera position: the origin of the camera frame, the translation of the inverse of
// "model". A singular "model" leaves the last position.
void NCamera::computeEye() {
    Mat4d frame;
    if (GlyphDrawing::invertUserMatrix(getMat4d("model"), frame)) setPnt3d("eye", Pnt3d(frame[12], frame[13], frame[14]));
}

bool NCamera::drawsGlyph() {
    // A camera named "Camera0" never draws a glyph, whatever "isVisible" says; a "renderIn" of 2
    // suppresses it as well.
    if (name() == "Camera0") return false;
    if (getInt("renderIn") == 2) return false;
    return getBool("isVisible");
}

void NCamera::draw() {
    // Its value is unused here; the read pulls the drawing input before this node draws and sets
    // its own signal.
    getInt("renderIn");
    if (drawsGlyph()) drawGlyph();
    setSignal("renderOut");
}

namespace {

// The glyph body in glyph units: 1 wide, 2 high and 3 deep, centred on the origin; "size" scales
// it, so at the default 0.5 it becomes 0.5 x 1 x 1.5.
const BBox3d Body(-0.5, -1.0, -1.5, 0.5, 1.0, 1.5);
const double ReelCentresZ[2] = {1.0, -1.0};

// A closed cylinder of radius 1 and length 0.5 along x, centred on (0, 2, z).
void reel(double z, bool outline) {
    glPushMatrix();
    glTranslated(-0.25, 2.0, z);
    // Turning about y makes the cylinder's local z run along world x, so starting from -0.25 it
    // spans x = -0.25 .. 0.25 and sits centred over the body.
    glRotated(90.0, 0.0, 1.0, 0.0);
    if (outline) {
        GlyphDrawing::circleLoop(1.0, 24);
        glTranslated(0.0, 0.0, 0.5);
        GlyphDrawing::circleLoop(1.0, 24);
    } else {
        GLUquadric* q = GlyphDrawing::quadric();
        gluQuadricOrientation(q, GLU_INSIDE);
        gluDisk(q, 0.0, 1.0, 24, 1);
        gluQuadricOrientation(q, GLU_OUTSIDE);
        gluCylinder(q, 1.0, 1.0, 0.5, 24, 1);
        glTranslated(0.0, 0.0, 0.5);
        gluDisk(q, 0.0, 1.0, 24, 1);
    }
    glPopMatrix();
}

// A cone frustum from z = -1.5 (radius 0.5) to z = -2.15 (radius 0.7), closed at the front.
void lens() {
    GLUquadric* q = GlyphDrawing::quadric();
    glPushMatrix();
    glTranslated(0.0, 0.0, -1.5);
    // Turned half round so the cone grows along -z, from radius 0.5 at z = -1.5 out to radius 0.7
    // at z = -1.5 - 0.65 = -2.15.
    glRotated(180.0, 0.0, 1.0, 0.0);
    gluCylinder(q, 0.5, 0.7, 0.65, 24, 1);
    glTranslated(0.0, 0.0, 0.65);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    gluDisk(q, 0.0, 0.7, 24, 1);
    glPopMatrix();
}

void bodyEdges() {
    const double x[2] = {Body.lo.x, Body.hi.x}, y[2] = {Body.lo.y, Body.hi.y}, z[2] = {Body.lo.z, Body.hi.z};
    glBegin(GL_LINES);
    // Each (a, b) pair gives one edge along each axis, so 4 pairs x 3 draw all 12 box edges; a =
    // 0, b = 1 gives, for instance, the x edge from (-0.5, -1, 1.5) to (0.5, -1, 1.5).
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3d(x[0], y[a], z[b]); glVertex3d(x[1], y[a], z[b]);
            glVertex3d(x[a], y[0], z[b]); glVertex3d(x[a], y[1], z[b]);
            glVertex3d(x[a], y[b], z[0]); glVertex3d(x[a], y[b], z[1]);
        }
    glEnd();
}

void circleAtDepth(double radius, double z) {
    glPushMatrix();
    glTranslated(0.0, 0.0, z);
    GlyphDrawing::circleLoop(radius, 24);
    glPopMatrix();
}

}  // namespace

void NCamera::drawGlyph() {
    Mat4d frame;
    if (!getMat4d("model").tryInverse(frame)) return;  // no placement to draw at
    const double size = getDouble("size");
    const Rgb3d colour = GlyphDrawing::selectionColour(getInt("sel"));

    // The saved attributes cover the colour, blending, polygon offset, lighting and line width
    // changed below, so they are restored once drawGlyph returns; the early return above leaves
    // before anything is pushed.
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT |
                 GL_COLOR_BUFFER_BIT);
    glPushMatrix();
    pushPickName();
    glMultMatrixd(frame.data());
    glScaled(size, size, size);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Filled faces are pushed back in depth, so the black outlines drawn over the same places
    // afterwards are not hidden by them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(1.0f, 1.0f);
    glColor4d(colour.r, colour.g, colour.b, 0.2);
    Body.draw();
    for (double z : ReelCentresZ) reel(z, false);
    glColor4d(colour.r, colour.g, colour.b, 0.2);
    lens();

    glDisable(GL_LIGHTING);
    glColor4d(0.0, 0.0, 0.0, 1.0);
    bodyEdges();
    for (double z : ReelCentresZ) reel(z, true);
    // These rings trace the lens ends: radius 0.5 where the cone starts at z = -1.5, and a thicker
    // radius 0.7 ring at its front, z = -2.15.
    circleAtDepth(0.5, -1.5);
    glLineWidth(2.0f);
    circleAtDepth(0.7, -2.15);

    popPickName();
    glPopMatrix();
    glPopAttrib();
}
