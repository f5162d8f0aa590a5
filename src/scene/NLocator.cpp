/*
 * Draws an axis cross at the frame its Transform parent supplies and exposes that frame to others.
 * "matChild" copies "matParent", "imatParent" holds its inverse, and "pos" holds its translation;
 * all three are dirtied by "matParent". Pulling "renderOut" draws the cross and then pulls
 * "renderOut" on every child that has one, all under the locator's pick name.
 */
#include "scene/NLocator.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/GlyphDrawing.h"
#include "scene/NTransform.h"
#include "scene/PlugBounds.h"

#include <GL/gl.h>

const String& NLocator::staticTypeName() {
    static const String name("Locator");
    return name;
}

DagNode* NLocator::create() { return new NLocator(); }

void NLocator::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    block->addMat4d(Mat4d::identity(), "matChild", false, true);
    block->addDouble(0.5, 0.0, DoubleBound, "size", true, true);
    block->addPnt3d(Pnt3d(0, 0, 0), "pos", true, true);
    block->affects("matParent", "imatParent");
    block->affects("matParent", "pos");
    block->affects("matParent", "matChild");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"matParent", "sel", "size"}, "renderOut");
    // Follows the frame, and is placed by the user too (a camera rig aims at it).
    block->placedPoints({"pos"});
    // The locator's placement comes from this inserted Transform through "matParent".
    NTransform::insertTransformAbove(this, NTransform::ClockLinks::None);
}

void NLocator::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "renderOut") {
        draw();
    } else if (name == "imatParent") {
        // A singular placement (a zero scale) keeps the last inverse.
        Mat4d inverse;
        if (GlyphDrawing::invertUserMatrix(getMat4d("matParent"), inverse)) setMat4d("imatParent", inverse);
    } else if (name == "pos") {
        const Mat4d& m = getMat4d("matParent");
        // Elements 12 to 14 are the translation of the column-major matrix that glMultMatrixd also
        // takes. A parent translated by (1,2,3) gives pos = (1,2,3).
        setPnt3d("pos", Pnt3d(m[12], m[13], m[14]));
    } else if (name == "matChild") {
        const Mat4d m = getMat4d("matParent");
        setMat4d("matChild", m);
    }
}

// A final render shows neither the locator nor anything below it.
void NLocator::draw() {
    if (getInt("renderIn") != 2) {
        pushPickName();
        drawCross();
        // Children are drawn only when the locator is, and inside its pick name.
        for (DagNode* child : children())
            if (child->plug("renderOut") != nullptr) child->update("renderOut");
        popPickName();
    }
    setSignal("renderOut");
}

void NLocator::drawCross() {
    const Mat4d m = getMat4d("matParent");
    const double size = getDouble("size");
    const Rgb3d colour = GlyphDrawing::selectionColour(getInt("sel"));
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glPushMatrix();
    glMultMatrixd(m.data());
    // The ±1 lines are scaled by "size": the default of 0.5 gives a cross one unit across on each
    // axis.
    glScaled(size, size, size);
    glColor3d(colour.r, colour.g, colour.b);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    glVertex3d(0, 0, -1); glVertex3d(0, 0, 1);
    glVertex3d(0, -1, 0); glVertex3d(0, 1, 0);
    glVertex3d(-1, 0, 0); glVertex3d(1, 0, 0);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}
