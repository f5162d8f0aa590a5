/*
 * Draws an endless ground-plane node. Its texture plug is computed by loading the texture file and
 * deleting the previous texture. Its render output pushes the parent matrix and the size scale,
 * and draws an axis cross. It then cuts z = 0 to the current frustum with GroundSlice and draws
 * that polygon as a textured triangle fan.
 */
#include "scenery/NPlane.h"

#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "scene/NTransform.h"
#include "scenery/GroundSlice.h"
#include "scenery/RepeatTexture.h"

#include <GL/gl.h>

namespace {

void selectionColour(int sel) {
    // Selection values 0 and 1 have their own colours; every other value shares the third.
    if (sel == 0)
        glColor4d(1.0, 1.0, 1.0, 1.0);
    else if (sel == 1)
        glColor4d(1.0, 0.0, 0.5, 1.0);
    else
        glColor4d(1.0, 0.5, 0.0, 1.0);
}

void drawAxisCross() {
    // Lighting is off only for the lines; the attribute push restores the caller's setting
    // afterwards.
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 1);
    glVertex3d(0, 0, -1);
    glVertex3d(0, 1, 0);
    glVertex3d(0, -1, 0);
    glVertex3d(1, 0, 0);
    glVertex3d(-1, 0, 0);
    glEnd();
    glPopAttrib();
}

Mat4d currentMatrix(GLenum which) {
    Mat4d m;
    // glGetDoublev fills the 16 values in column-major order, the layout in which GroundSlice
    // reads its rows.
    glGetDoublev(which, m.data());
    return m;
}

}  // namespace

const String& NPlane::staticTypeName() {
    static const String name("Plane");
    return name;
}

DagNode* NPlane::create() { return new NPlane(); }

void NPlane::init() {
    NShape::init();
    DataBlock* block = dataBlock();
    block->addMat4d(Mat4d::identity(), "matParent", false, true);
    block->addMat4d(Mat4d::identity(), "imatParent", false, true);
    // Zero is allowed; draw then skips the ground polygon.
    block->addDouble(2.0, 0.0, 1.7976931e308, "size", true, true);
    block->addString("./plane.jpg", "texFilename", true, true);
    block->addInt(0, 0, 2147483647, "texName", false, false);
    block->affects("matParent", "imatParent");
    block->affects("texFilename", "texName");
    block->affects("texName", "renderOut");
    // Read too, without making what is computed from them out of date.
    block->readsWithoutDirtying({"matParent", "sel", "size"}, "renderOut");
    connectDefaults();
}

void NPlane::connectDefaults() { NTransform::insertTransformAbove(this, NTransform::ClockLinks::None); }

void NPlane::compute(Plug* plug) {
    const String& name = plug->name();
    if (name == "texName")
        computeTexture(plug);
    else if (name == "renderOut")
        draw(plug);
}

void NPlane::computeTexture(Plug* plug) {
    const unsigned previous = unsigned(plug->rawInt());
    const unsigned texture = RepeatTexture::load(getString("texFilename"), RepeatTexture::Filter::Mipmapped);
    // The old picture goes even when the new file gives none (the loader has said why): the
    // ground must not show an image of a file it no longer names.
    if (previous != 0) {
        // glDeleteTextures takes a GLuint array, hence the copy.
        const GLuint old = previous;
        glDeleteTextures(1, &old);
    }
    plug->setInt(int(texture));
}

void NPlane::draw(Plug* plug) {
    const double s = getDouble("size");
    const int sel = getInt("sel");
    update("renderIn");
    plug->setSignal();

    pushPickName();
    glPushMatrix();
    glMultMatrixd(getMat4d("matParent").data());
    glScaled(s, s, s);
    selectionColour(sel);
    drawAxisCross();
    // The matrices are read after the parent matrix and the scale are applied, so the slice comes
    // out in the frame the fan is drawn in.
    const GroundSlice slice(currentMatrix(GL_PROJECTION_MATRIX) * currentMatrix(GL_MODELVIEW_MATRIX));
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, GLuint(getInt("texName")));
    // A zero size flattens the frame to a point: there is no ground, and no texture period.
    if (!slice.empty() && s != 0.0) {
        glNormal3d(0.0, 0.0, 1.0);
        glBegin(GL_TRIANGLE_FAN);
        for (int k = 0; k < slice.count(); ++k) {
            const Pnt3d& v = slice[k];
            // Texture coordinates are frame coordinates divided by size: with size 2, a vertex at
            // x = 4 gets s = 2, two periods from the origin.
            glTexCoord2d(v.x / s, v.y / s);
            glVertex3d(v.x, v.y, v.z);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    popPickName();
}
