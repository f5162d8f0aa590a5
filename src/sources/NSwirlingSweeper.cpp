/*
 * Moves the world point "x" through a swirling sweep from "src" to "dst" into "y", draws the
 * sweep's handles and path, and raises "deformer" when the sweep's settings change. compute picks
 * the work by plug name. "iMatParent" is derived from "matParent". "y" takes x into the parent
 * frame with that inverse, runs it through a SwirlingSweeper built from "src", "dst" and "radius",
 * then maps it back with "matParent". A deformer must write "x" before it reads "y".
 */
#include "sources/NSwirlingSweeper.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "math/Angles.h"
#include "math/EmitterFrame.h"
#include "math/Mat4d.h"
#include "math/Rgb3d.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "scene/PlugLimits.h"
#include "sources/EmitterGlyph.h"
#include "sources/SwirlingSweeper.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

namespace {

// Vertices of the circle drawn at src: 16 points, one every 2π/16, or 22.5 degrees.
const int PathPoints = 16;

}  // namespace

const String& NSwirlingSweeper::staticTypeName() {
    static const String name("SwirlingSweeper");
    return name;
}

DagNode* NSwirlingSweeper::create() { return new NSwirlingSweeper(); }

void NSwirlingSweeper::init() {
    DataBlock* block = dataBlock();
    block->addInt(0, 0, IntBound, "sel", false, true);
    block->addInt(0, 0, IntBound, "renderIn", false, true);
    block->addSignal("renderOut", false, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "iMatParent", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "src", true, true);
    block->addPnt3d(Pnt3d(0, 0, 2), "dst", true, true);
    block->addDouble(2.0, 0.0, DoubleBound, "radius", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "x", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "y", false, true);
    block->addSignal("deformer", false, true);
    block->affects("matParent", "iMatParent");
    for (const char* input : {"renderIn", "sel", "matParent", "src", "dst", "radius"}) block->affects(input, "renderOut");
    // "y" already goes out of date through "matParent", so "iMatParent" is only read for it and
    // does not dirty it.
    for (const char* input : {"x", "src", "dst", "radius", "matParent"}) block->affects(input, "y");
    for (const char* input : {"src", "dst", "radius", "matParent"}) block->affects(input, "deformer");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying("iMatParent", "y");
    // Written by a deformer before it reads "y".
    block->writtenBy(Plug::Writer::Queries, {"x"});
    connectDefaults();
}

void NSwirlingSweeper::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::None); }

void NSwirlingSweeper::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut")
        draw();
    else if (name == "iMatParent")
        computeInverseMatrix();
    else if (name == "y")
        computeSweptPoint();
    else if (name == "deformer")
        computeDeformerSignal();
}

// A zero scale above the sweep must not end the program: the frame keeps the identity as its
// inverse after the report, and "y" then leaves the point where it is.
void NSwirlingSweeper::computeInverseMatrix() {
    Mat4d inverse;
    // tryInverse fails on a singular matrix, such as one with a zero scale on any axis.
    if (!getMat4d("matParent").tryInverse(inverse)) {
        Mat4d::reportSingular();
        inverse = Mat4d::identity();
    }
    setMat4d("iMatParent", inverse);
}

void NSwirlingSweeper::computeSweptPoint() {
    const Pnt3d src = getPnt3d("src"), dst = getPnt3d("dst");
    const double radius = getDouble("radius");
    // The warning only reports the count the path and radius would call for. The sweeper below is
    // still built from src, dst and radius alone.
    const double wanted = SwirlingSweeper::automaticCount((dst - src).length(), radius);
    if (wanted > SwirlingSweeper::MaxStations)
        PlugLimits::warnOnce(this, "stations", std::string(" needs ") + std::to_string(wanted) + " stations for its \"radius\" and path; " +
                                                   std::to_string(SwirlingSweeper::MaxStations) + " are used.");
    SwirlingSweeper sweeper(src, dst, radius);
    const Mat4d inverse = getMat4d("iMatParent");
    const Pnt3d x = getPnt3d("x");
    const Mat4d matParent = getMat4d("matParent");
    // "iMatParent" holds the identity after a singular "matParent". Without this test, x would be
    // swept in the wrong frame and then flattened by the singular matrix. Here x passes to "y"
    // unchanged instead.
    Mat4d checked;
    if (!matParent.tryInverse(checked)) {
        setPnt3d("y", x);
        return;
    }
    // x is a world point. It is swept in the parent's frame and returned to world space by the
    // same "matParent".
    Pnt3d p = x;
    inverse.apply(p);
    sweeper.moveThrough(p);
    matParent.apply(p);
    setPnt3d("y", p);
}

void NSwirlingSweeper::computeDeformerSignal() {
    // The values are discarded. These are the four inputs declared to affect "deformer", and each
    // is pulled before the signal is raised.
    getPnt3d("src");
    getPnt3d("dst");
    getDouble("radius");
    getMat4d("matParent");
    setSignal("deformer");
}

// Selection 1 gives pink, 0 gives blue, and any other value gives red.
Rgb3d NSwirlingSweeper::nodeColour(int sel) {
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    return Rgb3d(1.0, 0.0, 0.0);
}

void NSwirlingSweeper::draw() {
    const Pnt3d src = getPnt3d("src");
    const Pnt3d dst = getPnt3d("dst");
    const double r = getDouble("radius");
    const Mat4d matParent = getMat4d("matParent");
    const int sel = getInt("sel");
    // "renderIn" is read but not used to choose what is drawn. The sweep draws in every render
    // mode.
    getInt("renderIn");
    setSignal("renderOut");
    const EmitterFrame frame = EmitterFrame::between(src, dst);
    const Rgb3d colour = nodeColour(sel);
    pushPickName();
    // The attribute and matrix pushes are undone in reverse order below, so the caller's GL state
    // and matrix come back intact.
    glPushAttrib(GL_CURRENT_BIT);
    glPushMatrix();
    glMultMatrixd(matParent.data());
    // The handles are an emitter's: a closed cylinder ending at src and a closed cone at dst,
    // both along the sweep.
    EmitterGlyph::drawSourceHandle(plug("src"), frame, src, 0.1 * r, colour);
    EmitterGlyph::drawAimHandle(plug("dst"), frame, dst, 0.1 * r, colour);
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    drawPath(frame, src, dst, r, sel);
    glPopAttrib();
    glPopMatrix();
    glPopAttrib();
    popPickName();
}

// The circle of the swirl at src and the path itself; a selected sweep keeps them out of
// picking so that its handles stay easy to grab.
void NSwirlingSweeper::drawPath(const EmitterFrame& frame, const Pnt3d& src, const Pnt3d& dst, double r, int sel) {
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (sel != 0 && mode != GL_RENDER) return;
    // The path is blue when unselected and red when selected. A selected sweep reaches this point
    // only in plain rendering.
    if (sel != 0)
        glColor3d(1.0, 0.0, 0.0);
    else
        glColor3d(0.0, 0.0, 1.0);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < PathPoints; ++k) {
        const double t = double(k) * TwoPi / double(PathPoints);
        // The circle lies in the plane of frame.ex and frame.ey around src. For example, k = 4
        // gives t = π/2 and the point src + r·ey.
        const Pnt3d p = src + frame.ex * (r * std::cos(t)) + frame.ey * (r * std::sin(t));
        glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glBegin(GL_LINES);
    glVertex3d(src.x, src.y, src.z);
    glVertex3d(dst.x, dst.y, dst.z);
    glEnd();
}
