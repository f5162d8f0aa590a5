/*
 * Builds a uniform wind node. init declares the end points, the radius, the computed twist "rlog"
 * and the parent matrix, then places a Transform above the node. compute answers "rlog" with a
 * pure translation and answers "renderOut" by drawing. appendToSnapshot hands that same twist to
 * the vortex set as one constant term. The arrow is drawn in the parent's frame but "rlog" never
 * reads that frame, so moving the Transform turns the drawing and leaves the field alone.
 */
#include "sources/NWind.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugTwistLog.h"
#include "math/Rgb3d.h"
#include "math/TwistLog.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"
#include "math/EmitterFrame.h"
#include "sources/EmitterGlyph.h"
#include "vortex/FieldSnapshot.h"

#include <GL/gl.h>

const String& NWind::staticTypeName() {
    static const String name("Wind");
    return name;
}

DagNode* NWind::create() { return new NWind(); }

void NWind::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addPnt3d(Pnt3d(0, 0, 0), "p", false, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "src", true, true);
    block->addPnt3d(Pnt3d(0, 0, 1), "dst", true, true);
    // In this file the radius is read only by drawArrow, so it sizes the handles and has no effect
    // on the field.
    block->addDouble(0.1, 0.0, DoubleBound, "radius", true, true);
    block->addTwistLog(TwistLog::zero(), "rlog", true, true);
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->affects("src", "renderOut");
    block->affects("dst", "renderOut");
    // The field does not depend on the query point: moving "p" must not recompute it.
    block->affects("src", "rlog");
    block->affects("dst", "rlog");
    // Written by the vortex set before it reads "rlog", though the field does not depend on it.
    block->writtenBy(Plug::Writer::Queries, {"p"});
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"matParent", "radius", "sel"}, "renderOut");
    insertTransformAbove();
}

void NWind::insertTransformAbove() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::None); }

void NWind::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "rlog")
        setTwistLog("rlog", TwistLog(Vec3d(0, 0, 0), getPnt3d("dst") - getPnt3d("src")));
    else if (name == "renderOut")
        draw();
}

bool NWind::appendToSnapshot(FieldSnapshot& snapshot) {
    Plug* rlog = plug("rlog");
    // A missing "rlog", or a plug of another type under that name, adds nothing, and false tells
    // the caller that no term came from this source.
    if (rlog == nullptr || rlog->typeId() != PlugTwistLog::id) return false;
    snapshot.addConstant(rlog->getTwistLog());
    return true;
}

Rgb3d NWind::nodeColour(int sel) {
    // sel 0 draws blue, 1 draws a red-blue mix, and any other value draws pure red.
    if (sel == 0) return Rgb3d(0.0, 0.0, 1.0);
    if (sel == 1) return Rgb3d(1.0, 0.0, 0.5);
    return Rgb3d(1.0, 0.0, 0.0);
}

void NWind::draw() {
    // renderOut is signalled below whatever renderIn holds, so the plug is completed even when the
    // drawing is skipped.
    if (getInt("renderIn") != 2) {
        const Rgb3d colour = nodeColour(getInt("sel"));
        pushPickName();
        // The attribute push saves the current colour, which drawArrow changes. The matrix push
        // keeps matParent from reaching later drawing, and the pick name pair brackets the arrow
        // for picking.
        glPushAttrib(GL_CURRENT_BIT);
        glPushMatrix();
        glMultMatrixd(getMat4d("matParent").data());
        drawArrow(colour);
        glPopMatrix();
        glPopAttrib();
        popPickName();
    }
    setSignal("renderOut");
}

void NWind::drawArrow(const Rgb3d& colour) {
    const Pnt3d src = getPnt3d("src");
    const Pnt3d dst = getPnt3d("dst");
    const double r = getDouble("radius");
    const EmitterFrame frame = EmitterFrame::between(src, dst);
    glColor3d(colour.r, colour.g, colour.b);
    EmitterGlyph::drawSourceHandle(plug("src"), frame, src, r, colour);
    EmitterGlyph::drawAimHandle(plug("dst"), frame, dst, r, colour);
    glBegin(GL_LINES);
    glVertex3d(src.x, src.y, src.z);
    glVertex3d(dst.x, dst.y, dst.z);
    glEnd();
}
